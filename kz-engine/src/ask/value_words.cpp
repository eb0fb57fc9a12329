// Values written in words ("a damping ratio of one half", "twelve seconds",
// "zero point six four") become the number tokens the same values written in
// digits would be, so every later step places them alike. Only a value is
// read so: number words that count things ("two poles", "five cycles
// later", "one of the poles") or that are part of a name ("two-degree-of-
// freedom") stay words. A duration written in two units ("2 min 40 s")
// becomes one number in the smaller unit the same way.
#include <algorithm>
#include <array>
#include <cmath>

#include "kz/num.h"
#include "kz/text.h"
#include "reader.h"

namespace kz {

namespace {

// The words after which a stated value stands ("a gain of three", "zeta is
// one half", "at t equal to ten seconds").
constexpr std::array<std::string_view, 11> kValueBefore = {"of", "is",   "=",    "to",     "be",   "was",
                                                           "at", "with", "were", "equals", "equal"};

// The words that may follow a value in its sentence: a clause or a request
// goes on ("a gain of three and a time constant ...", "... of one half: what
// is ..."). Any other word after the number words is what they count.
constexpr std::array<std::string_view, 20> kValueAfter = {
    "and",  "or",    "then", "but", "so",      "for",       "when",      "while",    "if",   "with",
    "what", "whats", "find", "how", "compute", "calculate", "determine", "estimate", "give", "where"};

// The last words of the names of quantities a value is written right after
// ("noise variance two", "damping ratio point four", "a gain ten").
constexpr std::array<std::string_view, 8> kNameEnds = {"variance", "covariance", "ratio", "gain",
                                                       "damping",  "zeta",       "wn",    "constant"};

// Number words in the order English writes them: a ones word only after a
// tens word ("forty five"), never after another ones or teens word ("one
// zero", "two three" are two counts or a name, no number). The digits after
// "point" are said one by one.
bool well_formed(std::span<const std::string_view> words) {
    std::optional<int> last;
    for (std::string_view w : words) {
        if (w == "point") return true;
        const std::optional<int> value = number_word_value(w);
        if (value && last && !(*last >= 20 && *last % 10 == 0 && *value >= 1 && *value <= 9)) return false;
        last = value;
    }
    return true;
}

// A length or a mass spelled out that the unit reader does not read
// ("nine millimetres", "two kilograms"): a value is written before it as a
// number in digits would be.
bool spelled_unit(std::string_view w) {
    static constexpr std::array<std::string_view, 6> kPrefixes = {"", "milli", "centi", "kilo", "micro", "nano"};
    static constexpr std::array<std::string_view, 6> kUnits = {"metre", "metres", "meter", "meters", "gram", "grams"};
    for (std::string_view prefix : kPrefixes)
        for (std::string_view unit : kUnits)
            if (w.size() == prefix.size() + unit.size() && w.starts_with(prefix) && w.ends_with(unit)) return true;
    return false;
}

Token number_token(double value, const Token& first) {
    Token t;
    t.text = plain_decimal(value);
    t.lower = t.text;
    t.value = value;
    t.space_before = first.space_before;
    t.kind = TokenKind::number;
    return t;
}

// The unit written after the number words ending before `end`, as it would
// be read after the same number in digits.
std::optional<UnitAfter> unit_after_words(std::span<const Token> tokens, std::size_t end, const Token& number) {
    std::vector<Token> probe{number};
    for (std::size_t k = end; k < tokens.size() && k < end + 9; ++k) probe.push_back(tokens[k]);
    return stated_unit_after(probe, 0);
}

// A time unit written right after the number token at `index`: its unit and
// the tokens it takes, or nothing.
std::optional<UnitAfter> time_unit_after(std::span<const Token> tokens, std::size_t index) {
    std::optional<UnitAfter> unit = stated_unit_after(tokens, index);
    if (!unit) return std::nullopt;
    if (!time_alone(unit->unit.dim) || unit->unit.offset != 0.0) return std::nullopt;
    return unit;
}

bool is_word(const Token& t, std::string_view w) { return t.kind == TokenKind::word && t.lower == w; }

// "and a half" from `k` on: the tokens it takes (3), or 0.
std::size_t and_a_half(std::span<const Token> tokens, std::size_t k) {
    return k + 2 < tokens.size() && is_word(tokens[k], "and") && is_word(tokens[k + 1], "a") &&
                   is_word(tokens[k + 2], "half")
               ? 3
               : 0;
}

// Durations written in two units or with a half ("2 min 40 s", "1 h and 30
// min", "a minute and a half", "2 and a half hours") become one number in
// the smaller unit ("160 s", "90 min", "1.5 minute", "2.5 hours"): read
// apart, the second part was lost and the first read as the whole time.
// The larger part is a whole number and the smaller one less than one of
// the larger unit, so lists ("at 2 s and 5 s", "1 min, 30 s") and ranges
// stay as they are; "and" between the parts joins them only before a mark
// or the end.
std::vector<Token> join_durations(std::vector<Token> tokens) {
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        // "a minute and a half", "an hour and a half".
        if ((is_word(t, "a") || is_word(t, "an")) && k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::word) {
            Token one = t;
            one.kind = TokenKind::number;
            one.text = one.lower = "1";
            one.value = 1.0;
            std::vector<Token> probe{one};
            for (std::size_t j = k + 1; j < tokens.size() && j < k + 4; ++j) probe.push_back(tokens[j]);
            const std::optional<UnitAfter> unit = time_unit_after(probe, 0);
            if (unit) {
                const std::size_t half = and_a_half(tokens, k + 1 + unit->count);
                if (half) {
                    out.push_back(number_token(1.5, t));
                    for (std::size_t j = k + 1; j < k + 1 + unit->count; ++j) out.push_back(tokens[j]);
                    k += unit->count + half;
                    continue;
                }
            }
        }
        if (t.kind != TokenKind::number || !std::isfinite(t.value) || t.value < 0) {
            out.push_back(t);
            continue;
        }
        // "2 and a half hours"; the words "a half" may have been read as the
        // number 0.5 already ("2 and 0.5 hours").
        std::size_t half = and_a_half(tokens, k + 1);
        if (!half && k + 2 < tokens.size() && is_word(tokens[k + 1], "and") &&
            tokens[k + 2].kind == TokenKind::number && tokens[k + 2].value == 0.5)
            half = 2;
        if (half && std::floor(t.value) == t.value && k + 1 + half < tokens.size()) {
            std::vector<Token> probe{t};
            for (std::size_t j = k + 1 + half; j < tokens.size() && j < k + 1 + half + 3; ++j)
                probe.push_back(tokens[j]);
            if (time_unit_after(probe, 0)) {
                out.push_back(number_token(t.value + 0.5, t));
                k += half;
                continue;
            }
        }
        const std::optional<UnitAfter> large = time_unit_after(tokens, k);
        std::size_t next = large ? k + 1 + large->count : tokens.size();
        const bool joined_by_and = next < tokens.size() && is_word(tokens[next], "and");
        next += joined_by_and;
        std::optional<UnitAfter> small = next < tokens.size() && tokens[next].kind == TokenKind::number
                                             ? time_unit_after(tokens, next)
                                             : std::nullopt;
        // "and" joins two parts of one time only where the sentence ends or
        // a mark follows them: "a time constant of 2 min and 30 s dead time"
        // are two times.
        if (small && joined_by_and) {
            const std::size_t after = next + 1 + small->count;
            if (after < tokens.size() && tokens[after].kind != TokenKind::symbol) small.reset();
        }
        if (!large || !small || std::floor(t.value) != t.value || !(small->unit.factor < large->unit.factor) ||
            !(tokens[next].value >= 0) || !(tokens[next].value * small->unit.factor < large->unit.factor)) {
            out.push_back(t);
            continue;
        }
        const double total =
            (t.value * large->unit.factor + tokens[next].value * small->unit.factor) / small->unit.factor;
        out.push_back(number_token(total, t));
        for (std::size_t j = next + 1; j < next + 1 + small->count; ++j) out.push_back(tokens[j]);
        k = next + small->count;
    }
    return out;
}

}  // namespace

std::vector<Token> read_value_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    std::vector<std::string_view> lower(n);
    for (std::size_t k = 0; k < n; ++k)
        if (tokens[k].kind == TokenKind::word) lower[k] = tokens[k].lower;
    std::vector<Token> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Token& t = tokens[k];
        // "minus two" after a value word is the number -2, as "-2" is.
        const bool sign = (lower[k] == "minus" || lower[k] == "negative") && k + 1 < n;
        const std::size_t from = sign ? k + 1 : k;
        const std::optional<NumberWords> read =
            t.kind == TokenKind::word ? read_number_words(lower, from) : std::nullopt;
        if (!read || !well_formed(std::span(lower).subspan(from, read->count))) {
            out.push_back(t);
            continue;
        }
        const std::size_t end = from + read->count;
        // "a half" reads from its "half"; the "a" is the number's first word.
        const bool a_half = !sign && lower[k] == "half" && read->count == 1 && k > 0 && lower[k - 1] == "a" &&
                            !out.empty() && out.back().lower == "a";
        const std::size_t first = a_half ? k - 1 : k;
        const Token number = number_token(sign ? -read->value : read->value, tokens[first]);
        // A value word, or a list of values going on ("poles at minus two
        // and minus five", "zeros at -1, two and three").
        const std::size_t before = out.size() - (a_half ? 1 : 0);
        const bool after_value_word =
            first > 0 &&
            (among(tokens[first - 1].lower, kValueBefore) ||
             ((tokens[first - 1].lower == "and" || tokens[first - 1].text == "," || tokens[first - 1].lower == "or") &&
              before >= 2 && out[before - 2].kind == TokenKind::number));
        // "seven tenths", "three quarters", "one half": parts of one count
        // nothing, so they are a value after the name of what they give
        // too ("damping ratio seven tenths and ...").
        const std::string_view last_word = lower[end - 1];
        const bool part_of_one = read->count >= 2 && !sign &&
                                 (last_word.starts_with("tenth") || last_word.starts_with("hundredth") ||
                                  last_word.starts_with("quarter") || last_word == "half");
        // "measurement noise variance two,", "damping ratio point four?": a
        // value right after the last word of a quantity's name, where the
        // sentence goes on or ends after it.
        const bool after_name = first > 0 && !sign && among(tokens[first - 1].lower, kNameEnds);
        const bool value_stands = after_value_word || part_of_one || after_name;
        const std::optional<UnitAfter> unit = unit_after_words(tokens, end, number);
        // "two degrees of freedom" counts freedoms.
        const bool freedom = unit && end + 2 < n && lower[end + 1] == "of" && lower[end + 2] == "freedom";
        // "bring the state to zero", "the error decays to zero": a level
        // the signal reaches, no stated value ("equal to zero" is one).
        const bool level_reached = !sign && read->count == 1 && lower[from] == "zero" && first > 0 &&
                                   (lower[first - 1] == "to" || lower[first - 1] == "towards") &&
                                   !(first > 1 && lower[first - 2] == "equal");
        bool value = false;
        if (unit && !freedom) {
            // A unit alone makes a value only when it is a word of its own
            // or a percent or degree sign: "two s" or "one in" may be a
            // variable or a preposition, and "zero (1/T)" names a zero.
            const std::string& typed = tokens[end].lower;
            value = value_stands || typed == "%" || typed == "\u00b0" ||
                    (tokens[end].kind == TokenKind::word && typed.size() >= 2 && typed != "in" && typed != "at" &&
                     typed != "am");
        } else if (value_stands && !freedom && !level_reached) {
            const bool last = end == n;
            const bool mark = !last && tokens[end].kind == TokenKind::symbol &&
                              std::string_view(",.;:?!)").find(tokens[end].text) != std::string_view::npos;
            // A level reached, then its moment: "peaks at eleven point five
            // at zero point eight seconds", "settles to ten after two
            // seconds". "with zero at -2" names a zero.
            const bool level_then_moment =
                !last && first > 0 && (lower[first - 1] == "at" || lower[first - 1] == "to") &&
                (lower[end] == "at" || lower[end] == "after") && !(read->count == 1 && lower[from] == "zero");
            value =
                last || mark || level_then_moment ||
                (tokens[end].kind == TokenKind::word && (among(lower[end], kValueAfter) || spelled_unit(lower[end])));
        }
        // "zero to one hundred percent", "ten to 90 %": the first end of a
        // range of percentages is a value as the second is, which its
        // percent stands after.
        if (!value && !sign && end + 1 < n && lower[end] == "to" && !level_reached) {
            const std::optional<NumberWords> upper = read_number_words(lower, end + 1);
            const std::size_t after = upper && well_formed(std::span(lower).subspan(end + 1, upper->count))
                                          ? end + 1 + upper->count
                                      : tokens[end + 1].kind == TokenKind::number ? end + 2
                                                                                  : n;
            value = after < n && (tokens[after].text == "%" || lower[after] == "percent");
        }
        if (sign && !after_value_word) value = false;
        if (!value) {
            out.push_back(t);
            continue;
        }
        if (a_half) out.pop_back();
        out.push_back(number);
        k = end - 1;
    }
    return join_durations(std::move(out));
}

}  // namespace kz

// The reader's steps for numbers without a name and words for values:
// numbers placed by the words around them ("a mass of 3 kg"), apart from the
// numbers that are a response's argument, notation or wording; an order
// written as an ordinal; a gain of 1 written in words; choice options; then
// the reading's lists of what is placed and what is needed, and the optional
// inputs the question mentions.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "reading.h"

namespace kz::reading_detail {

namespace {

// Cardinal number words the reader reads where a count or a factor is
// written in words ("3 cycles later" as "three cycles later", "five times
// below"), with their values.
constexpr std::array<std::pair<std::string_view, double>, 15> kCardinalWords = {{
    {"one", 1},
    {"two", 2},
    {"three", 3},
    {"four", 4},
    {"five", 5},
    {"six", 6},
    {"seven", 7},
    {"eight", 8},
    {"nine", 9},
    {"ten", 10},
    {"eleven", 11},
    {"twelve", 12},
    {"fifteen", 15},
    {"twenty", 20},
    {"hundred", 100},
}};

std::optional<double> cardinal_word(std::string_view w) {
    for (const auto& [word, value] : kCardinalWords)
        if (w == word) return value;
    return std::nullopt;
}

constexpr std::array<std::string_view, 6> kOrdinals = {"first", "second", "third", "fourth", "fifth", "sixth"};

// The place an ordinal word counts: 1 for "first", 2 for "second".
std::optional<int> ordinal_word(std::string_view w) {
    const auto at = std::find(kOrdinals.begin(), kOrdinals.end(), w);
    if (at == kOrdinals.end()) return std::nullopt;
    return static_cast<int>(at - kOrdinals.begin()) + 1;
}

// What a unit of an input's dimension adds to a stated number's score for
// that input: as much as one word of its meaning.
constexpr float kUnitScore = 1.0f;

std::int64_t saturating_int(double x) {
    constexpr double top = 9223372036854775808.0;  // 2^63
    if (x >= top) return std::numeric_limits<std::int64_t>::max();
    if (x < -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// Whether a word of contrast ("but", "whereas", "however") stands between a
// value and the value or the sentence start before it: "tau = 4 s but we
// measured 5 s" sets the value against the one before it, and says of no
// other input that it is its value.
bool set_against_earlier(std::span<const Token> tokens, std::size_t position) {
    static constexpr std::array<std::string_view, 7> kContrast = {"but",      "whereas", "however", "though",
                                                                  "although", "yet",     "while"};
    for (std::size_t k = std::min(position, tokens.size()); k-- > 0;) {
        const Token& t = tokens[k];
        if (t.kind == TokenKind::number || t.kind == TokenKind::list || is_sentence_end(t)) return false;
        if (t.kind == TokenKind::word && among(t.lower, kContrast)) return k > 0;
    }
    return false;
}

// A gain named as the process's ("the process gain of 2", "plant gain = 1.5",
// "a static gain 3") is no value of a controller's or an ultimate gain: the
// input's meaning names such a gain and none of the process's words.
bool gain_named_apart(std::span<const Token> tokens, const StatedNumber& s, const WordSet& input) {
    if (!input.contains(std::string_view("gain"))) return false;
    static constexpr std::array<std::string_view, 4> kControllerGains = {"ultimate", "critical", "proportional",
                                                                         "controller"};
    if (std::none_of(kControllerGains.begin(), kControllerGains.end(),
                     [&](std::string_view w) { return input.contains(w); }))
        return false;
    for (std::string_view w : kProcessGainWords)
        if (input.contains(w)) return false;
    // "gain", then at most "of", "is", "was", "=" or ":" before the value.
    std::size_t k = s.position;
    for (int skipped = 0; k > 0 && skipped < 2; ++skipped) {
        const Token& t = tokens[k - 1];
        if (t.lower != "of" && t.lower != "is" && t.lower != "was" && t.text != "=" && t.text != ":") break;
        --k;
    }
    if (k < 2 || tokens[k - 1].lower != "gain") return false;
    return process_gain_word(tokens[k - 2].lower);
}

// A time whose own name (the words before it in its clause, or else the word
// right after its unit) says which time it is ("a 3 s sample time", "a delay
// of 2 s", "a rise time of 0.4 s") is no value of a time input whose meaning
// lacks that word: the tau of a first-order response is no sampling period.
// Only a word that tells one time of the field from another counts, never
// "time" alone. A time named before it leaves the word after it to the next
// clause ("a time constant of 0.3 s sampled at 50 Hz"). A frequency named
// damped ("a damped frequency of 3 Hz") is likewise no natural frequency.
bool time_named_apart(std::span<const Token> tokens, const StatedNumber& s, const WordSet& input) {
    if (!s.unit) return false;
    Dimension rate;
    rate.exps[kDimTime] = Exponent{-1, 1};
    const bool time = time_alone(s.unit->unit.dim);
    if (!time && !(s.unit->unit.dim == rate)) return false;
    static constexpr std::array<std::string_view, 11> kTimes = {
        "sampl", "dead", "delay", "rise", "settl", "peak", "period", "constant", "integral", "reset", "derivative"};
    static constexpr std::array<std::string_view, 1> kRates = {"damped"};
    const std::span<const std::string_view> kinds_said =
        time ? std::span<const std::string_view>(kTimes) : std::span<const std::string_view>(kRates);
    // "rise" names a time only as "rise time": "the temperature rise 10 min
    // after the step" and "how much has it risen 5 min after" speak of the
    // signal's change, and the time after it is the one it is asked at.
    const bool rise_time = std::adjacent_find(tokens.begin(), tokens.end(),
                                              [](const Token& a, const Token& b) {
                                                  return a.lower.starts_with("rise") && b.lower == "time";
                                              }) != tokens.end() ||
                           std::any_of(tokens.begin(), tokens.end(),
                                       [](const Token& t) { return t.lower == "rise-time" || t.lower == "risetime"; });
    const auto kinds_of = [&](const std::vector<ContextWord>& name) {
        std::vector<std::string_view> out;
        for (const ContextWord& w : name)
            for (std::string_view kind : kinds_said)
                if (w.text.starts_with(kind) && (kind != "rise" || rise_time)) out.push_back(kind);
        return out;
    };
    std::vector<std::string_view> kinds = kinds_of(value_context_words(tokens.first(s.position + 1), s.position, 0));
    const std::size_t after = s.position + s.unit->count + 1;
    if (kinds.empty() && after < tokens.size() && tokens[after].kind == TokenKind::word)
        kinds = kinds_of({{normalize_word(tokens[after].lower), 1.0f}});
    return std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) {
        return std::none_of(input.begin(), input.end(), [&](const std::string& own) { return own.starts_with(kind); });
    });
}

// An input that is the time a response takes to reach a percent ("time
// to 63.2 % of the change (s)"): the percent names it, it is never its value.
bool time_to_a_percent(const InputSpec& in) {
    const auto meaning_tokens = text_tokens(in.meaning);
    const std::vector<Token>& meaning = *meaning_tokens;
    return meaning.size() >= 4 && meaning[0].lower == "time" && meaning[1].lower == "to";
}

// A dimension squared: a variance's unit from its signal's.
Dimension squared_dimension(Dimension d) {
    for (Exponent& e : d.exps) e = e.den % 2 == 0 ? Exponent{e.num, e.den / 2} : Exponent{e.num * 2, e.den};
    return d;
}

// A dimension that is the square of another, a variance's unit (cm², V^2).
bool square_dimension(const Dimension& d) {
    return !zero_dimension(d) &&
           std::all_of(d.exps.begin(), d.exps.end(), [](const Exponent& e) { return e.num % 2 == 0; });
}

// The unit a filter step on one signal writes its levels in: the least of
// the units written after numbers, when each of them is it or its square;
// none when a unit is another, or a time is among them.
std::optional<Dimension> estimate_level(std::span<const Token> tokens) {
    std::optional<Dimension> level;
    std::vector<Dimension> written;
    for (std::size_t v = 0; v < tokens.size(); ++v) {
        if (tokens[v].kind != TokenKind::number) continue;
        const std::optional<UnitAfter> w = stated_unit_after(tokens, v);
        if (!w || zero_dimension(w->unit.dim)) continue;
        // A time or a frequency is no level; a unit with time among its
        // base units is ("1.5 V^2", "0.2 m/s").
        if (w->unit.dim.exps[kDimTime] != Exponent{} && zero_dimension(dimension_besides_time(w->unit.dim)))
            return std::nullopt;
        written.push_back(w->unit.dim);
    }
    for (const Dimension& d : written)
        if (std::none_of(written.begin(), written.end(),
                         [&](const Dimension& other) { return squared_dimension(other) == d; }))
            level = d;
    if (!level) return std::nullopt;
    for (const Dimension& d : written)
        if (d != *level && d != squared_dimension(*level)) return std::nullopt;
    return level;
}

}  // namespace

// A moment written as a multiple of the time constant at tokens[k]: "t = 2
// tau", "at 3τ", "after three time constants", "after twice its time
// constant", "three times the time constant". The factor and the last
// token; "gain 2 tau 5" names two values, and "two time constants" not
// after a word of a moment counts them.
std::optional<std::pair<double, std::size_t>> time_constant_multiple(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    if (k == 0 || k + 1 >= n) return std::nullopt;
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    const std::string_view before = at(k - 1);
    const bool moment = before == "at" || before == "after" || before == "until" || before == "within";
    std::optional<double> factor;
    if (tokens[k].kind == TokenKind::number && std::isfinite(tokens[k].value) && tokens[k].value > 0.0)
        factor = tokens[k].value;
    else if (tokens[k].kind == TokenKind::word)
        factor = at(k) == "twice" ? std::optional<double>(2.0) : cardinal_word(at(k));
    if (!factor) return std::nullopt;
    // "t = 2 tau", "at 3τ".
    if (tokens[k].kind == TokenKind::number && (at(k + 1) == "tau" || tokens[k + 1].text == "\u03c4") &&
        (moment || (before == "=" && k >= 2 && at(k - 2) == "t"))) {
        const bool value_next =
            k + 2 < n && (tokens[k + 2].kind == TokenKind::number || at(k + 2) == "=" || at(k + 2) == ":");
        if (!value_next) return std::pair{*factor, k + 1};
        return std::nullopt;
    }
    if (!moment) return std::nullopt;
    // "three time constants", "twice its time constant", "3 times the
    // time constant".
    std::size_t m = k + 1;
    if (at(k) != "twice" && at(m) == "times") ++m;
    const bool determiner = at(m) == "its" || at(m) == "the";
    if (determiner) ++m;
    if (at(m) != "time") return std::nullopt;
    const bool plural = at(m + 1) == "constants";
    if (!(plural || (at(m + 1) == "constant" && (determiner || at(k) == "one")))) return std::nullopt;
    return std::pair{*factor, m + 1};
}

// ---- Peaks a number of cycles apart: "peaks 10 and 6 one cycle apart" ----

// A decaying oscillation's peaks and the cycles between them, written in
// words: "the first peak is 4 and the peak 3 cycles later is 1", "peaks 5.2
// then 2.1 two cycles later", "one peak measures 12 mm and the peak five
// cycles later 3 mm". On a capability that takes the first peak, the peak
// some cycles later (its meaning says "later") and the number of cycles
// between them: the count before "cycle(s) later" or "apart" goes to the
// cycles, and the two numbers written after the first "peak", in order, to
// the first and the later peak when they are exactly two and written in one
// unit (the ratio of the two is what counts).
void CapabilityReader::peaks_cycles_apart() {
    const InputSpec* first = nullptr;
    const InputSpec* later = nullptr;
    const InputSpec* cycles = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (placed_.contains(std::string_view(in.symbol)) || !is_number_type(in) || kind_dimension(in)) continue;
        const std::vector<std::string>& words = words_of(in.meaning);
        const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        if (in.type == "integer" && has("cycle") && !cycles)
            cycles = &in;
        else if (has("peak") && has("later") && !later)
            later = &in;
        else if (has("peak") && has("first") && !first)
            first = &in;
    }
    if (!first || !later || !cycles) return;
    const std::size_t n = T_.size();
    std::optional<std::size_t> count_at;
    int count = 0;
    for (std::size_t k = 1; k + 1 < n && !count_at; ++k) {
        if (normalize_word(T_[k].lower) != "cycle") continue;
        const std::string_view next = T_[k + 1].lower;
        const std::string_view before = k >= 2 ? std::string_view(T_[k - 2].lower) : std::string_view();
        if (next != "later" && next != "apart" && next != "after" && next != "afterwards" && next != "on" &&
            before != "over" && before != "within")
            continue;
        const Token& c = T_[k - 1];
        if (used_[k - 1]) continue;
        if (c.kind == TokenKind::number && integral(c.value) && c.value >= 1 && c.value <= 1000) {
            count_at = k - 1;
            count = static_cast<int>(c.value);
        } else if (c.kind == TokenKind::word) {
            // "a cycle later" counts one.
            const std::optional<double> value = c.lower == "a" ? 1.0 : cardinal_word(c.lower);
            if (value && *value <= 10) {
                count_at = k - 1;
                count = static_cast<int>(*value);
            }
        }
    }
    const bool by_cycles = count_at.has_value();
    if (!count_at) {
        if (auto counted = peaks_by_order()) std::tie(count_at, count) = *counted;
    }
    if (!count_at) return;
    // Peaks counted by their order give a count only with the two peaks.
    if (by_cycles) {
        used_[*count_at] = used_[*count_at + 1] = true;
        place(cycles->symbol, InputValue::integer(count));
    }
    std::size_t from = n;
    for (std::size_t k = 0; k < n && from == n; ++k)
        if (T_[k].kind == TokenKind::word && peak_word(T_[k].lower)) from = k + 1;
    std::vector<std::size_t> peaks;
    for (std::size_t k = from; k < n; ++k)
        if (T_[k].kind == TokenKind::number && !used_[k] && !percent_after(k) && std::isfinite(T_[k].value) &&
            !(k + 1 < n && T_[k + 1].text == "="))
            peaks.push_back(k);
    // "a peak of 8 mm; five cycles later the peak is down to a quarter of
    // that": the later peak as a part of the first, after the count.
    if (peaks.size() == 1 && by_cycles && peaks[0] < *count_at) {
        const std::optional<std::pair<double, std::size_t>> part = part_of_first_peak(*count_at + 2);
        if (!part) return;
        const std::optional<UnitAfter> u = stated_unit_after(T_, peaks[0]);
        for (std::size_t k = peaks[0]; k <= peaks[0] + (u ? u->count : 0) && k < n; ++k) used_[k] = true;
        for (std::size_t k = part->second; k < n && !is_sentence_end(T_[k]) && T_[k].text != ";"; ++k) used_[k] = true;
        place(first->symbol, InputValue::number(T_[peaks[0]].value));
        place(later->symbol, InputValue::number(kept_decimal(T_[peaks[0]].value * part->first)));
        return;
    }
    if (peaks.size() != 2) return;
    const std::optional<UnitAfter> u1 = stated_unit_after(T_, peaks[0]);
    const std::optional<UnitAfter> u2 = stated_unit_after(T_, peaks[1]);
    if (u1.has_value() != u2.has_value() || (u1 && u1->text != u2->text)) return;
    // The peak written after the count is the later one ("the peak 3
    // cycles later is 1"); with both after it, only "first" before the
    // second says which is which, or, for peaks "apart", the order they are
    // written in where they decay or "then" says it ("4 cycles apart: 5.0
    // and then 1.2").
    bool swap = false;
    if (by_cycles && peaks[0] > *count_at) {
        const auto between = [&](auto said) {
            return std::any_of(T_.begin() + static_cast<std::ptrdiff_t>(peaks[0] + 1),
                               T_.begin() + static_cast<std::ptrdiff_t>(peaks[1]), said);
        };
        const bool first_said = between([](const Token& t) { return t.lower == "first" || t.lower == "initial"; });
        const bool apart = *count_at + 2 < n && T_[*count_at + 2].lower == "apart";
        const bool in_order =
            apart && !first_said &&
            (T_[peaks[0]].value > T_[peaks[1]].value || between([](const Token& t) { return t.lower == "then"; }));
        if (!first_said && !in_order) return;
        swap = first_said;
    }
    if (swap) std::swap(peaks[0], peaks[1]);
    for (std::size_t j = 0; j < 2; ++j) {
        const std::size_t units = (j == 0 ? u1 : u2) ? (j == 0 ? u1 : u2)->count : 0;
        for (std::size_t k = peaks[j]; k <= peaks[j] + units && k < n; ++k) used_[k] = true;
    }
    if (!by_cycles) {
        used_[*count_at] = true;
        place(cycles->symbol, InputValue::integer(count));
    }
    place(first->symbol, InputValue::number(T_[peaks[0]].value));
    place(later->symbol, InputValue::number(T_[peaks[1]].value));
}

// The later peak said as a part of the first, from `from` on in its
// sentence: "down to a quarter of that", "is half of the first", "has
// fallen to 30 % of it", "a third of its first value". The part and the
// token where its words begin; a part of something else ("a quarter of the
// period") is none.
std::optional<std::pair<double, std::size_t>> CapabilityReader::part_of_first_peak(std::size_t from) const {
    static constexpr std::array<std::pair<std::string_view, double>, 8> kParts = {{{"half", 0.5},
                                                                                   {"third", 1.0 / 3.0},
                                                                                   {"quarter", 0.25},
                                                                                   {"fourth", 0.25},
                                                                                   {"fifth", 0.2},
                                                                                   {"sixth", 1.0 / 6.0},
                                                                                   {"eighth", 0.125},
                                                                                   {"tenth", 0.1}}};
    const std::size_t n = T_.size();
    for (std::size_t k = from; k + 2 < n; ++k) {
        if (is_sentence_end(T_[k]) || T_[k].text == ";" || T_[k].kind == TokenKind::list) return std::nullopt;
        std::optional<double> part;
        std::size_t of = n;
        if (T_[k].kind == TokenKind::number && !used_[k]) {
            if (!percent_after(k) || !(T_[k].value > 0.0 && T_[k].value < 100.0)) return std::nullopt;
            part = T_[k].value / 100.0;
            of = k + 2;
        } else {
            for (const auto& [word, value] : kParts)
                if (T_[k].lower == word) part = value;
            if (part) of = k + 1;
        }
        if (!part) continue;
        if (of + 1 >= n || T_[of].lower != "of") return std::nullopt;
        const std::string_view what = T_[of + 1].lower;
        const bool first_peak =
            what == "that" || what == "it" || what == "this" ||
            ((what == "the" || what == "its") && of + 2 < n &&
             (T_[of + 2].lower == "first" || peak_word(T_[of + 2].lower) || T_[of + 2].lower == "initial"));
        if (!first_peak) return std::nullopt;
        return std::pair{*part, k};
    }
    return std::nullopt;
}

// A word that names a peak of an oscillation: "peak", "amplitude", "overshoot".
bool CapabilityReader::peak_word(std::string_view lower) {
    const std::string w = normalize_word(lower);
    return w == "peak" || w == "amplitude" || w == "overshoot";
}

// Peaks of one sign counted by their order follow one another a cycle
// apart: "the first overshoot was 12 mm, the second 4 mm" is one cycle,
// "first peak 0.30 V, third 0.05 V" two, and "successive" or "consecutive"
// peaks one. The position of the word that counts (the later ordinal, or
// "successive") and the cycles; none where half cycles are spoken of
// ("undershoot", "trough"), where an ordinal is a unit ("after 1 second")
// or an order ("second order"), or where the ordinals are not a first and
// one later place.
std::optional<std::pair<std::size_t, int>> CapabilityReader::peaks_by_order() const {
    const std::size_t n = T_.size();
    std::optional<std::size_t> first_at;
    std::optional<std::pair<std::size_t, int>> later;
    bool peaks = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (T_[k].kind != TokenKind::word) continue;
        const std::string w = normalize_word(T_[k].lower);
        if (w == "undershoot" || w == "trough" || w == "half") return std::nullopt;
        peaks = peaks || peak_word(T_[k].lower);
        if ((w == "successive" || w == "consecutive") && k + 1 < n && peak_word(T_[k + 1].lower))
            return std::pair<std::size_t, int>{k, 1};
        const std::optional<int> place_of = ordinal_word(T_[k].lower);
        if (!place_of || (k > 0 && T_[k - 1].kind == TokenKind::number) || (k + 1 < n && T_[k + 1].lower == "order"))
            continue;
        if (*place_of == 1 && !first_at && !later) {
            first_at = k;
        } else if (*place_of > 1 && first_at && !later) {
            later = std::pair<std::size_t, int>{k, *place_of - 1};
        } else {
            return std::nullopt;
        }
    }
    return peaks ? later : std::nullopt;
}

// ---- The size of a ramp written as its slope: "a ramp of slope 4" ----

// The slope of a ramp test input is its size: "a ramp of slope 4", "a
// ramp input with a slope of 0.5", "ramp, slope = 2", "a ramp of constant
// rate 2 units/s". The number after "slope" or "rate" goes to the free
// input whose meaning is the input size, when "ramp" stands within four
// words before it; so does the rate a verb of ramping gives, written per
// unit of time ("the input ramps at 3 rad/s"). A slope without a ramp ("an
// initial slope of 3") places nothing.
void CapabilityReader::ramp_slope() {
    const InputSpec* size = input_meaning_starting("input size");
    if (!size || kind_dimension(*size)) return;
    const std::size_t n = T_.size();
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (used_[k]) continue;
        const bool verb = T_[k].lower == "ramps" || T_[k].lower == "ramping";
        if (T_[k].lower != "slope" && T_[k].lower != "rate" && !verb) continue;
        // "the sampling rate" is no rate of the ramp.
        if (T_[k].lower == "rate" && (T_[k - 1].lower.starts_with("sampl") || T_[k - 1].lower == "frame")) continue;
        bool ramp = verb;
        for (std::size_t j = k; j-- > 0 && j + 5 > k && !ramp;) {
            if (is_symbol(T_[j], ".?!;")) break;
            ramp = normalize_word(T_[j].lower) == "ramp";
        }
        if (!ramp) continue;
        std::size_t v = k + 1;
        if (verb) {
            if (v < n && T_[v].lower == "up") ++v;
            if (v >= n || T_[v].lower != "at") continue;
            ++v;
        } else if (v < n && (T_[v].lower == "of" || T_[v].text == "=" || T_[v].lower == "is")) {
            ++v;
        }
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) || percent_after(v))
            continue;
        // "a slope of 2 per second" or "2/s" says the same slope in time.
        const std::optional<UnitAfter> unit = stated_unit_after(T_, v);
        const bool per_time = unit && unit->unit.dim.exps[kDimTime] == Exponent{-1, 1};
        if (unit && !zero_dimension(unit->unit.dim) && !per_time) continue;
        if (verb && !per_time) continue;
        place(size->symbol, InputValue::number(T_[v].value));
        for (std::size_t j = k; j <= v + (unit ? unit->count : 0) && j < n; ++j) used_[j] = true;
        return;
    }
}

// ---- A test input written as its function of time: "r(t) = 5t" ----

// A test input written as a function of time after "r(t) =" or "u(t) ="
// names its kind and size where the capability takes a choice of step,
// ramp and parabola: a constant c (or c u(t)) is a step of size c, "c t" a
// ramp of slope c, "c t^2/2" a parabola of size c, and "c t^2" one of size
// 2c (the parabola of size A is A t^2/2). Any other expression, or a size
// no input takes, places nothing.
void CapabilityReader::test_signal_function() {
    const InputSpec* choice = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        const auto has = [&](std::string_view c) {
            return std::find(in.choices.begin(), in.choices.end(), c) != in.choices.end();
        };
        if (in.type == "choice" && has("step") && has("ramp") && has("parabola")) choice = &in;
    }
    if (!choice || placed_.contains(std::string_view(choice->symbol))) return;
    const InputSpec* size = input_meaning_starting("input size");
    const std::size_t n = T_.size();
    const auto word = [&](std::size_t j, std::string_view w) {
        return j < n && T_[j].kind == TokenKind::word && T_[j].lower == w;
    };
    const auto sign = [&](std::size_t j, std::string_view s) { return j < n && T_[j].text == s; };
    const auto number = [&](std::size_t j, double x) {
        return j < n && T_[j].kind == TokenKind::number && T_[j].value == x;
    };
    for (std::size_t k = 0; k + 5 < n; ++k) {
        if (!(word(k, "r") || word(k, "u")) || !sign(k + 1, "(") || !word(k + 2, "t") || !sign(k + 3, ")") ||
            !sign(k + 4, "="))
            continue;
        std::size_t j = k + 5;
        double c = 1;
        if (j < n && T_[j].kind == TokenKind::number && !used_[j] && std::isfinite(T_[j].value)) {
            c = T_[j].value;
            ++j;
            if (sign(j, "*")) ++j;
        }
        std::string_view kind;
        if (word(j, "t")) {
            ++j;
            kind = "ramp";
            if (sign(j, "^") && number(j + 1, 2)) {
                j += 2;
                kind = "parabola";
                if (sign(j, "/") && number(j + 1, 2))
                    j += 2;
                else
                    c *= 2;
            }
        } else if (word(j, "u") && sign(j + 1, "(") && word(j + 2, "t") && sign(j + 3, ")")) {
            j += 4;
            kind = "step";
        } else if (j > k + 5 && T_[j - 1].kind == TokenKind::number) {
            kind = "step";
        }
        // The expression ends there: what follows is no term of it.
        const bool ends = j >= n || !(T_[j].kind == TokenKind::number || is_symbol(T_[j], "+-*/^(") ||
                                      (T_[j].kind == TokenKind::word && !T_[j].space_before));
        if (kind.empty() || !ends || c <= 0) continue;
        if (c != 1 && (!size || placed_.contains(std::string_view(size->symbol)))) return;
        place(choice->symbol, InputValue::text(std::string(kind)));
        if (c != 1) place(size->symbol, InputValue::number(c));
        for (std::size_t m = k; m < j; ++m) used_[m] = true;
        return;
    }
}

// ---- A reference moving at a constant rate: "the target moves at a constant 0.5 deg/s" ----

// A reference that moves, rises or turns at a constant rate ("the target
// moves at a constant 0.5 deg/s", "the set point rises at a constant rate of
// 2 per second") is a ramp whose slope is that rate, where the capability
// takes a choice of step, ramp and parabola and the input's size. The rate
// must be written per unit of time, "constant" must say it, and the
// sentence must say that the mover is followed (a target, a reference, a
// set point, "follow", "track"): a speed alone ("a cart moving at 2 m/s",
// "the motor turns at a constant 100 rad/s") tells no test input.
void CapabilityReader::constant_rate_input() {
    const InputSpec* choice = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        const auto has = [&](std::string_view c) {
            return std::find(in.choices.begin(), in.choices.end(), c) != in.choices.end();
        };
        if (in.type == "choice" && has("step") && has("ramp") && has("parabola")) choice = &in;
    }
    const InputSpec* size = input_meaning_starting("input size");
    if (!choice || !size || placed_.contains(std::string_view(choice->symbol)) ||
        placed_.contains(std::string_view(size->symbol)) || kind_dimension(*size))
        return;
    static constexpr std::array<std::string_view, 14> kMoves = {
        "moves", "move",    "moving",  "rises",  "rising", "increases", "increasing",
        "turns", "rotates", "travels", "climbs", "grows",  "changes",   "slews"};
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 3 < n; ++k) {
        if (used_[k] || !among(T_[k].lower, kMoves) || T_[k + 1].lower != "at") continue;
        static constexpr std::array<std::string_view, 12> kFollowed = {"target",  "reference", "setpoint", "set-point",
                                                                       "command", "follow",    "follows",  "track",
                                                                       "tracks",  "tracking",  "tracked",  "followed"};
        std::size_t begin = k, end = k;
        while (begin > 0 && !is_sentence_end(T_[begin - 1])) --begin;
        while (end < n && !is_sentence_end(T_[end])) ++end;
        bool followed = false;
        for (std::size_t j = begin; j < end && !followed; ++j)
            followed = among(T_[j].lower, kFollowed) ||
                       (T_[j].lower == "set" && j + 1 < end && normalize_word(T_[j + 1].lower) == "point");
        if (!followed) continue;
        std::size_t v = k + 2;
        if (v < n && T_[v].lower == "a") ++v;
        if (v >= n || T_[v].lower != "constant") continue;
        ++v;
        if (v + 1 < n && (T_[v].lower == "rate" || T_[v].lower == "speed") && T_[v + 1].lower == "of") v += 2;
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) || T_[v].value <= 0)
            continue;
        const std::optional<UnitAfter> unit = stated_unit_after(T_, v);
        if (!unit || unit->unit.dim.exps[kDimTime] != Exponent{-1, 1}) continue;
        place(choice->symbol, InputValue::text("ramp"));
        place(size->symbol, InputValue::number(T_[v].value));
        for (std::size_t j = k; j <= v + unit->count && j < n; ++j) used_[j] = true;
        return;
    }
}

// ---- Stated numbers: "a mass of 3 kg", "a damping ratio of 0.5" ----

namespace {

// "sampled at 10 Hz", "a 1 kHz sample rate": a rate its own words call
// the sampling's goes to no input whose words say nothing of sampling (a
// frequency the response is taken at is no sampling rate).
bool sampling_named_apart(const StatedNumber& s, const WordSet& input) {
    if (!s.unit) return false;
    Dimension d = s.unit->unit.dim;
    d.exps[kDimAngle] = Exponent{};
    Dimension rate;
    rate.exps[kDimTime] = Exponent{-1, 1};
    if (!(d == rate)) return false;
    const auto sampling = [](std::string_view w) { return w.starts_with("sampl"); };
    const bool named = std::any_of(s.context.begin(), s.context.end(),
                                   [&](const ContextWord& w) { return w.weight >= 0.8f && sampling(w.text); });
    return named && std::none_of(input.begin(), input.end(), [&](const std::string& w) { return sampling(w); });
}

// A number inside a bracket of a transfer function written in symbols, a
// bracket next to "/" that holds the variable and a letter that is no
// number ("(1 + T s)/(1 + alpha T s)", "(1 + Ts)/(1 + aTs)"): the 1 of such
// a form is part of its shape, no value the question gives.
bool in_symbolic_form(std::span<const Token> T, std::size_t p) {
    const auto mark = [&](std::size_t k, std::string_view m) {
        return T[k].kind == TokenKind::symbol && T[k].text == m;
    };
    std::size_t open = p, close = p;
    int depth = 0;
    for (std::size_t k = p; k-- > 0;) {
        if (is_sentence_end(T[k])) return false;
        if (mark(k, ")")) ++depth;
        if (mark(k, "(")) {
            if (depth == 0) {
                open = k;
                break;
            }
            --depth;
        }
    }
    if (open == p) return false;
    depth = 0;
    for (std::size_t k = p + 1; k < T.size(); ++k) {
        if (is_sentence_end(T[k])) return false;
        if (mark(k, "(")) ++depth;
        if (mark(k, ")")) {
            if (depth == 0) {
                close = k;
                break;
            }
            --depth;
        }
    }
    if (close == p) return false;
    const bool beside_slash = (open > 0 && mark(open - 1, "/")) || (close + 1 < T.size() && mark(close + 1, "/"));
    if (!beside_slash) return false;
    bool variable = false, letter = false, sum = false;
    for (std::size_t k = open + 1; k < close; ++k) {
        const Token& t = T[k];
        if (mark(k, "+") || mark(k, "-")) sum = true;
        if (t.kind != TokenKind::word) continue;
        const std::string_view w = t.lower;
        if (w == "s" || w == "z") {
            variable = true;
        } else if (w.size() >= 2 && w.size() <= 8 && w.back() == 's' && t.text.front() != 's') {
            // "Ts", "aTs": a symbol written against the variable.
            variable = letter = true;
        } else if (char_count(w) <= 5) {
            letter = true;
        }
    }
    return variable && letter && sum;
}

}  // namespace

// "Am I right that Ki = 10?", "I got q1 = -6.8. Is that correct?": a value
// given to a result of this capability, no input's symbol, in a question
// that asks whether it holds, is the claim the answer checks, no value the
// result is worked out from.
std::optional<std::string> CapabilityReader::claimed_result(std::size_t p) const {
    if (p < 2 || T_[p - 1].text != "=" || T_[p - 2].kind != TokenKind::word) return std::nullopt;
    const std::string name = normalize_word(T_[p - 2].lower);
    if (std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                    [&](const InputSpec& in) { return names_symbol(name, in.symbol); }))
        return std::nullopt;
    const auto out = std::find_if(proc_.outputs.begin(), proc_.outputs.end(),
                                  [&](const OutputSpec& o) { return names_symbol(name, o.symbol); });
    if (out == proc_.outputs.end()) return std::nullopt;
    // "right" asks so before a mark or "that" ("am I right?", "right that
    // ..."), never in "the right half plane".
    for (std::size_t k = 0; k < T_.size(); ++k) {
        if (among(T_[k].lower, {"correct", "correctly", "wrong", "incorrect"})) return out->symbol;
        if (T_[k].lower == "right" &&
            (k + 1 == T_.size() || T_[k + 1].kind != TokenKind::word || T_[k + 1].lower == "that"))
            return out->symbol;
    }
    return std::nullopt;
}

// The result a value is claimed for is the one asked: it answers the
// claim when no other is named, and a question that asks another result
// besides checks something else. With no result named, a signal at a
// sample the question asks of ("e[k-1] is multiplied by what?") asks the
// result whose meaning is of it.
void CapabilityReader::claimed_target() {
    if (!claimed_ && !reading_.target) {
        // The asked sentence, from its start or its colon.
        const std::size_t end = request_span(T_).second;
        std::size_t start = request_span(T_).first;
        while (start > 0 && !is_sentence_end(T_[start - 1]) && T_[start - 1].text != ":") --start;
        for (std::size_t k = start; k + 1 < end && k + 1 < T_.size() && !reading_.target; ++k) {
            if (T_[k].kind != TokenKind::word || T_[k + 1].kind != TokenKind::list || T_[k + 1].space_before) continue;
            const std::string written = " " + T_[k].text + T_[k + 1].text;
            for (const OutputSpec& out : proc_.outputs)
                if (out.meaning.ends_with(written)) {
                    reading_.target = out.symbol;
                    break;
                }
        }
        return;
    }
    if (!claimed_) return;
    if (!reading_.target)
        reading_.target = *claimed_;
    else if (*reading_.target != *claimed_)
        doubt("the question checks a value of " + *claimed_ + ", not " + *reading_.target);
}

void CapabilityReader::stated_numbers() {
    const std::size_t n = T_.size();
    std::vector<StatedNumber> numbers;
    for (std::size_t p = 0; p < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || (p > 0 && T_[p - 1].text == "^")) continue;
        if (response_argument(p)) continue;
        if (wording_number(p) || function_notation(p) || settling_band_said(p)) continue;
        if (in_symbolic_form(T_, p)) continue;
        if (const std::optional<std::string> claim = claimed_result(p)) {
            claimed_ = claim;
            used_[p] = true;
            continue;
        }
        StatedNumber s;
        s.position = p;
        s.unit = stated_unit_after(T_, p);
        // "2.5 degC/%": a unit per percent, which only a gain takes.
        if (s.unit && p + s.unit->count + 2 < n && T_[p + s.unit->count + 1].text == "/" &&
            T_[p + s.unit->count + 2].text == "%" && !T_[p + s.unit->count + 1].space_before &&
            !T_[p + s.unit->count + 2].space_before) {
            s.unit->text += "/%";
            s.unit->count += 2;
        }
        s.percent = percent_after(p);
        s.decibels = decibels_after(T_, p);
        const std::size_t skip = s.percent ? 1 : (s.unit ? s.unit->count : 0);
        s.context = value_context_words(T_, p, skip);
        // "every 10 ms" states a period.
        if (p > 0 && T_[p - 1].lower == "every") s.context.push_back({"period", 1.0f});
        // "a proportional controller with a gain of 5": the controller
        // before "with" owns the gain named after it.
        for (std::size_t k = p, seen = 0; k-- > 1 && seen < 6; ++seen) {
            if (T_[k].kind != TokenKind::word || T_[k].lower == "and") break;
            if (T_[k].lower != "with") continue;
            const std::string owner = normalize_word(T_[k - 1].lower);
            if (owner == "controller") s.context.push_back({owner, 0.8f});
            break;
        }
        // "the input change is 2", "a change in the input of 5 %": the
        // input's change is the size of the step put in, no output change.
        const auto said = [&](std::string_view w) {
            return std::any_of(s.context.begin(), s.context.end(),
                               [&](const ContextWord& c) { return c.weight >= 0.8f && c.text == w; });
        };
        if (said("input") && said("change") && !said("output"))
            for (std::size_t k = 0, m = s.context.size(); k < m; ++k)
                if (s.context[k].text == "change") {
                    s.context[k].text = "step";
                    s.context.push_back({"size", s.context[k].weight});
                }
        // "to match the analogue response exactly at 8 Hz": the frequency a
        // discrete equivalent is made to agree at is its prewarping frequency.
        if (s.unit && frequency_to_match(p)) s.context.push_back({"prewarping", 1.5f});
        // A number's unit is no word of the question's request.
        for (std::size_t k = p + 1; k <= p + skip && k < n; ++k) used_[k] = true;
        numbers.push_back(std::move(s));
    }
    std::vector<const InputSpec*> inputs;
    std::size_t cursor = 0;
    while (const InputSpec* in = next_free_number_input(proc_.inputs, placed_, cursor)) inputs.push_back(in);
    std::vector<const WordSet*> words;
    for (const InputSpec* in : inputs) words.push_back(&words_of_input(*in));
    // A word two inputs share ("ultimate" of the ultimate gain and the
    // ultimate period) tells neither from the other: it counts half, so
    // the word they do not share decides.
    // Only the values' rows use these sets: a reading with no value left
    // makes none.
    std::vector<WordSet> shared(inputs.size());
    for (std::size_t j = 0; j < inputs.size() && !numbers.empty(); ++j)
        for (const std::string& w : *words[j])
            for (std::size_t k = 0; k < inputs.size(); ++k)
                if (k != j && words[k]->contains(std::string_view(w))) {
                    shared[j].insert(w);
                    break;
                }

    // The context holds a word of input j that no other input has.
    const auto names_own_word = [&](const std::vector<ContextWord>& context, std::size_t j) {
        return std::any_of(context.begin(), context.end(), [&](const ContextWord& w) {
            return words[j]->contains(std::string_view(w.text)) && !shared[j].contains(std::string_view(w.text));
        });
    };
    // The value's name (the words right before it, or the one right after)
    // holds two or more shared words of input j that no other input holds
    // together, and no other input's own word: "plant gain" names the plant
    // DC gain beside a proportional gain and a plant time constant, though
    // each word alone is shared.
    const auto joint_shared = [&](const std::vector<ContextWord>& context, std::size_t j) {
        std::vector<std::string_view> said;
        for (const ContextWord& w : context)
            if (w.weight >= 0.8f && shared[j].contains(std::string_view(w.text)) &&
                std::find(said.begin(), said.end(), std::string_view(w.text)) == said.end())
                said.push_back(w.text);
        if (said.size() < 2) return false;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            if (k == j) continue;
            if (names_own_word(context, k)) return false;
            if (std::all_of(said.begin(), said.end(), [&](std::string_view w) { return words[k]->contains(w); }))
                return false;
        }
        return true;
    };
    const auto names_own = [&](const std::vector<ContextWord>& context, std::size_t j) {
        return names_own_word(context, j) || joint_shared(context, j);
    };
    // The words before a value (the context's words of weight 1 and 0.8)
    // name one of this capability's results and none of its inputs.
    std::vector<WordSet> result_words;
    for (const OutputSpec& out : proc_.outputs) {
        if (numbers.empty()) break;
        WordSet set = word_set(words_of(out.meaning));
        // A symbol written as a word ("zeta") names its result too.
        if (out.symbol.size() >= 3 && out.symbol.find('_') == std::string::npos)
            set.insert(normalize_word(lower_case(out.symbol)));
        result_words.push_back(std::move(set));
    }
    const auto names_result_before = [&](const StatedNumber& s) {
        std::vector<ContextWord> before;
        for (const ContextWord& w : s.context)
            if (w.weight == 1.0f || w.weight == 0.8f) before.push_back(w);
        if (before.empty()) return false;
        for (const WordSet* w : words)
            if (context_score(before, *w, index_.idf) > 0.0f) return false;
        return std::any_of(result_words.begin(), result_words.end(),
                           [&](const WordSet& set) { return context_score(before, set, index_.idf) > 0.0f; });
    };
    std::vector<std::vector<float>> rows;
    // Values that go on a list after another value of the same name.
    std::vector<bool> goes_on(numbers.size(), false);
    // The row of the value each one goes on after, when that one is a row.
    std::vector<std::optional<std::size_t>> goes_after(numbers.size());
    // An instant the response is asked at ("the output after 4 s", "where's
    // y at 25 s", "20 s after the step") is no duration of the system:
    // never its sampling period, time constant or dead time.
    const auto after_time_of = [&](const StatedNumber& s) {
        return (s.position > 0 && T_[s.position - 1].lower == "after" && s.unit &&
                s.unit->unit.dim.exps[kDimTime] == Exponent{1, 1}) ||
               response_at_time(s);
    };
    // A moment the response is measured at ("reached 63 % of it 4 min after
    // the step", "the time in seconds") may still take it.
    const auto duration_of_system = [&](const InputSpec& in) {
        if (!time_input(in) || time_since_step(in)) return false;
        const std::vector<std::string>& w = words_of(in.meaning);
        return std::any_of(w.begin(), w.end(), [](const std::string& word) {
            return word == "period" || word == "constant" || word == "dead" || word == "delay";
        });
    };
    const auto instant_misfits = [&](const StatedNumber& s, const InputSpec& in) {
        return (after_time_of(s) || time_after_step(s)) && duration_of_system(in);
    };
    for (const StatedNumber& s : numbers) {
        std::vector<float>& row = rows.emplace_back(inputs.size(), 0.0f);
        const double x = T_[s.position].value;
        if (!std::isfinite(x)) continue;
        // "the output after 10 s": a time after "after" is the time a
        // response is asked at.
        const bool after_time = after_time_of(s);
        const bool since_step = time_after_step(s);
        // A rate that no input takes as written may be a period's.
        const bool rate_free =
            s.unit && !zero_dimension(s.unit->unit.dim) &&
            std::none_of(inputs.begin(), inputs.end(), [&](const InputSpec* in) { return unit_fits(*in, s.unit); });
        // "sampled at 50 Hz": the rate's own words say whose period it is.
        // "the loop runs at 2 kHz": a rate said as the one a controller
        // runs at is its sampling rate, even where a frequency input takes it.
        const bool running = (rate_of_running(s) || rate_of_discretization(s)) &&
                             std::any_of(inputs.begin(), inputs.end(), [&](const InputSpec* in) {
                                 return !unit_fits(*in, s.unit) && rate_for_period(s, *in);
                             });
        const bool rate_named =
            running || (rate_free && std::any_of(s.context.begin(), s.context.end(), [](const ContextWord& w) {
                            return w.text.starts_with("sampl") || w.text.starts_with("oscillat");
                        }));
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            const bool period = !unit_fits(*inputs[j], s.unit);
            const bool cycle = period && period_for_rate(s, *inputs[j]);
            if (period && !cycle && !((rate_free || running) && rate_for_period(s, *inputs[j]))) continue;
            if (!period && running) continue;
            if (inputs[j]->type == "integer" && (!integral(x) || s.percent)) continue;
            if (s.percent && (time_to_a_percent(*inputs[j]) || time_input(*inputs[j]))) continue;
            if (instant_misfits(s, *inputs[j])) continue;
            if (level_misfits(s.percent, s.decibels, *inputs[j])) continue;
            if ((!cycle && time_named_apart(T_, s, *words[j])) || gain_named_apart(T_, s, *words[j]) ||
                sampling_named_apart(s, *words[j]))
                continue;
            row[j] = context_score(s.context, *words[j], index_.idf);
            if (!joint_shared(s.context, j)) row[j] -= 0.5f * context_score(s.context, shared[j], index_.idf);
            // Words two inputs share name the one whose own words stand
            // with them: "a desired closed-loop time constant" is not a
            // time constant, and an optional input is named by a word of
            // its own ("a time constant" is not the desired one).
            if (!shared[j].empty() && !names_own(s.context, j)) {
                const bool other = std::any_of(s.context.begin(), s.context.end(), [&](const ContextWord& w) {
                    if (!shared[j].contains(std::string_view(w.text))) return false;
                    for (std::size_t k = 0; k < inputs.size(); ++k)
                        if (k != j && words[k]->contains(std::string_view(w.text)) && names_own(s.context, k))
                            return true;
                    return false;
                });
                if (other || !inputs[j]->required) row[j] = 0.0f;
            }
            // A unit of the input's dimension tells as much as a word.
            if (s.unit && !zero_dimension(s.unit->unit.dim) && unit_tells(*inputs[j], s.unit)) row[j] += kUnitScore;
            if (after_time && evaluation_time(*inputs[j])) row[j] += 2.0f * kUnitScore;
            if (since_step && time_since_step(*inputs[j])) row[j] += 2.0f * kUnitScore;
            if (period && rate_named) row[j] += kUnitScore;
            if (cycle) row[j] += kUnitScore;
        }
        // A value its words before call a result of this capability and
        // no input of it ("with a damping ratio of 0.25 overshoot", read by
        // the capability that gives the damping ratio) is that result: the
        // word after it names no input it is.
        if (names_result_before(s))
            for (std::size_t j = 0; j < inputs.size(); ++j)
                if (row[j] > 0.0f && !(s.unit && !zero_dimension(s.unit->unit.dim))) row[j] = 0.0f;
        // "a step of 2", "step of 5 V": the value is the step's size, no
        // time, though a time "after the step" names the step too. Steps
        // in the plural are a grain ("a dial that moves in steps of 25 °C"),
        // no step put in.
        if (s.position >= 2 && T_[s.position - 1].lower == "of" && T_[s.position - 2].lower == "step" &&
            (!s.unit || s.unit->unit.dim.exps[kDimTime] == Exponent{}))
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                if (time_input(*inputs[j])) row[j] = 0.0f;
                // The size of a test input is that of the step ("input
                // size" of the error a step leaves).
                const std::string meaning = lower_case(inputs[j]->meaning);
                if (meaning.find("step size") != std::string::npos || meaning.starts_with("input size"))
                    row[j] = std::max(row[j], kUnitScore);
            }
        // "after 5 cycles", "3 cycles later": a plain number right before
        // the things an input counts ("number of cycles between the peaks")
        // is that count, whatever else the words around it name (the peak
        // "n cycles later" is no count).
        if (!s.unit && s.position + 1 < n && T_[s.position + 1].kind == TokenKind::word) {
            const std::string counted = normalize_word(T_[s.position + 1].lower);
            std::optional<std::size_t> counter;
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                const auto meaning = text_tokens(inputs[j]->meaning);
                const std::vector<Token>& m = *meaning;
                if (m.size() >= 3 && m[0].lower == "number" && m[1].lower == "of" &&
                    normalize_word(m[2].lower) == counted && row[j] > 0.0f)
                    counter = j;
            }
            if (counter)
                for (std::size_t j = 0; j < inputs.size(); ++j)
                    if (j != *counter) row[j] = 0.0f;
        }
        // "at t = 2 s and 5 s", "1 min 90 s", "a time constant of 4 s and
        // another of 0.5 s": a value no word of its own names, going on a
        // list after a value in the same unit (or right after it, or called
        // "another" of it), is another value of that value's name: it may
        // only go where that one may, after it, and never to an input left
        // over ("5 s" is no dead time).
        const std::size_t p = s.position;
        std::size_t gap = p;
        for (std::size_t k = p; k >= 1 && k + 4 > p; --k) {
            const Token& w = T_[k - 1];
            if (w.lower == "and" || w.lower == "or" || w.lower == "plus" || w.text == "," || w.lower == "another") {
                gap = k - 1;
            } else if (w.lower != "of" && w.lower != "one") {
                break;
            }
        }
        if (s.unit && !zero_dimension(s.unit->unit.dim) && gap >= 2) {
            std::optional<std::size_t> before;
            for (std::size_t q = gap; q-- > 0 && q + 6 >= gap;)
                if (T_[q].kind == TokenKind::number) {
                    const std::optional<UnitAfter> unit = stated_unit_after(T_, q);
                    if (unit && q + 1 + unit->count == gap && unit->unit.dim == s.unit->unit.dim) before = q;
                    break;
                }
            const auto input_word = [&](std::string_view w) {
                return std::any_of(words.begin(), words.end(), [&](const auto& set) { return set->contains(w); });
            };
            // "10 s and 1 s of dead time": a name after "of" is the value's own.
            const std::size_t of = p + 1 + s.unit->count;
            const bool named_after_of = of + 1 < n && T_[of].lower == "of" && T_[of + 1].kind == TokenKind::word &&
                                        !is_stop_word(T_[of + 1].lower) && input_word(normalize_word(T_[of + 1].lower));
            const bool own_name =
                named_after_of || std::any_of(s.context.begin(), s.context.end(), [&](const ContextWord& w) {
                    return w.weight >= 1.5f && input_word(w.text);
                });
            if (before && !own_name) {
                goes_on[rows.size() - 1] = true;
                const auto same = std::find_if(numbers.begin(), numbers.end(),
                                               [&](const StatedNumber& n) { return n.position == *before; });
                const std::size_t at = static_cast<std::size_t>(same - numbers.begin());
                if (at < rows.size() - 1) goes_after[rows.size() - 1] = at;
                // The earlier value is read by its name elsewhere ("t = 2 s"):
                // this one has no input of its own.
                for (std::size_t j = 0; j < inputs.size(); ++j)
                    row[j] = at < rows.size() - 1 ? 0.5f * rows[at][j] : 0.0f;
            }
        }
    }
    Placement placement = place_values(rows, 1.5f);
    std::vector<std::pair<std::size_t, std::size_t>> pairs = placement.pairs;
    std::size_t left = placement.rows.size();
    // One value that no words place may still go to the one required input
    // left that it can only be: a plain number to a plain value ("the value
    // 5") when no words at all stand for it; a number with a unit that no
    // input's words name ("the phase at 1.5 Hz" beside "natural frequency
    // 2 Hz") to the one required input left that takes its unit, which only
    // the greedy rivalry held it back from. A value that goes on a list after
    // another of its name, or one set against the value before it ("but we
    // measured 5 s"), is never such a value.
    if (placement.rows.size() == 1 && !goes_on[placement.rows[0]]) {
        const std::size_t r = placement.rows[0];
        const StatedNumber& s = numbers[r];
        std::optional<std::size_t> only;
        std::size_t count = 0;
        if (!s.unit || zero_dimension(s.unit->unit.dim)) {
            for (std::size_t c : placement.columns)
                if (inputs[c]->required && count++ == 0) only = c;
            const bool silent = std::all_of(rows[r].begin(), rows[r].end(), [](float v) { return v == 0.0f; });
            if (!silent || (count == 1 && !lone_number_fits(s, *inputs[*only]))) count = 0;
        } else if (!s.percent && std::all_of(words.begin(), words.end(), [&](const WordSet* w) {
                       return context_score(s.context, *w, index_.idf) == 0.0f;
                   })) {
            for (std::size_t c : placement.columns)
                if (inputs[c]->required && unit_tells(*inputs[c], s.unit) && count++ == 0) only = c;
        } else if (!s.percent && s.position > 0 && T_[s.position - 1].lower == "at" && [&] {
                       // "the step response at 2 s": a time after "at" is
                       // the instant asked, which words of an input that
                       // cannot take its unit (the step's size) or that has
                       // its value already do not name; only the time a
                       // response is taken at takes it.
                       for (std::size_t j : placement.columns)
                           if (!evaluation_time(*inputs[j]) && unit_fits(*inputs[j], s.unit) &&
                               context_score(s.context, *words[j], index_.idf) > 0.0f)
                               return false;
                       return true;
                   }()) {
            for (std::size_t c : placement.columns)
                if (inputs[c]->required && unit_fits(*inputs[c], s.unit) && count++ == 0) only = c;
            if (count == 1 && !evaluation_time(*inputs[*only])) count = 0;
        }
        if (count == 1 && !time_named_apart(T_, s, *words[*only]) && !sampling_named_apart(s, *words[*only]) &&
            !set_against_earlier(T_, s.position) && !instant_misfits(s, *inputs[*only])) {
            pairs.emplace_back(r, *only);
            left = 0;
        }
    }
    // A percent that no words place goes to the one input left whose
    // meaning writes a percent ("settling band: 2% (default) or 5%").
    for (std::size_t r : placement.rows) {
        if (!numbers[r].percent || std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
            continue;
        std::optional<std::size_t> only;
        std::size_t count = 0;
        for (std::size_t c : placement.columns) {
            const bool taken = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == c; });
            const std::string meaning = lower_case(inputs[c]->meaning);
            if (!taken && !kind_dimension(*inputs[c]) && !time_to_a_percent(*inputs[c]) && !time_input(*inputs[c]) &&
                !level_misfits(true, false, *inputs[c]) &&
                (meaning.find('%') != std::string::npos || meaning.find("percent") != std::string::npos) &&
                count++ == 0)
                only = c;
        }
        if (count == 1) {
            pairs.emplace_back(r, *only);
            --left;
        }
    }

    // The outputs' words, made only once a placed number needs them (most
    // readings place none by its words).
    std::optional<std::vector<WordSet>> output_sets;
    const auto outputs_words = [&]() -> const std::vector<WordSet>& {
        if (output_sets) return *output_sets;
        output_sets.emplace();
        for (const OutputSpec& out : proc_.outputs) {
            WordSet set = word_set(words_of(out.meaning));
            const std::string symbol = lower_case(out.symbol);
            for (std::string_view piece : split_text(symbol, '_')) set.insert(normalize_word(piece));
            output_sets->push_back(std::move(set));
        }
        return *output_sets;
    };
    const std::vector<std::size_t> asked_numbers =
        pairs.empty() ? std::vector<std::size_t>{} : numbers_in_asked_phrase();
    for (const auto& [r, c] : pairs) {
        const StatedNumber& s = numbers[r];
        // A number of the asked phrase ("the exact 2 % settling time")
        // qualifies the result it goes with.
        if (std::find(asked_numbers.begin(), asked_numbers.end(), s.position) != asked_numbers.end()) continue;
        // "the output 20 s after a unit step": the result named before the
        // time is the one asked at that time.
        if (time_after_step(s) && time_since_step(*inputs[c])) continue;
        std::vector<ContextWord> near = phrase_before(s.position);
        // A value its own words name ("natural frequency of 5 rad/s",
        // "sampled every 50 ms") ends its clause at a colon: the words after
        // it ask ("...: settling time?"). (The words around any value end at
        // a colon after it, so the one after "at 4 rad/s: magnitude?" asks.)
        const bool named = context_score(near, *words[c], index_.idf) > 0.0f ||
                           (s.position > 0 && T_[s.position - 1].lower == "every");
        bool colon = false;
        for (std::size_t k = s.position + 1; named && k < T_.size() && k < s.position + 6; ++k) {
            if (T_[k].text == ":") colon = true;
            if (colon || T_[k].kind == TokenKind::number || is_symbol(T_[k], ".?!;,")) break;
        }
        // and the word right after the number and its unit. A value its
        // words before name ("damping ratio 0.4 overshoot") is theirs: a
        // word after it then counts only when it names the input too ("2 %
        // band").
        const bool named_before = context_score(near, *words[c], index_.idf) > 0.0f;
        for (const ContextWord& w : s.context)
            if (w.weight == 1.5f && !colon && (!named_before || words[c]->contains(std::string_view(w.text))))
                near.push_back(w);
        const float own = context_score(near, *words[c], index_.idf);
        for (const WordSet& set : outputs_words())
            if (context_score(near, set, index_.idf) > own) {
                doubt("the words before " + T_[s.position].text + " describe a result, not " + inputs[c]->symbol);
                break;
            }
    }
    // "time constants of 8 s and 2 s": a value going on a list after a
    // value placed on an input, with no input of its own, is a second value
    // of that input; the question does not say which one holds.
    for (std::size_t r : placement.rows) {
        if (!goes_after[r] || std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
            continue;
        for (const auto& [earlier, c] : pairs)
            if (earlier == *goes_after[r] &&
                !same_value(stated_value(numbers[r], *inputs[c]), stated_value(numbers[earlier], *inputs[c])))
                given_twice(inputs[c]->symbol);
    }
    left -= named_again(numbers, pairs);
    // "Sampled at 10 Hz (T = 0.1 s)", "every 0.05 s, i.e. at 20 Hz": a rate
    // left over whose period an input holds, or a period whose rate it
    // holds, is that value said again, and is read.
    const auto held_number = [&](const InputSpec& in) -> std::optional<double> {
        std::optional<InputValue> value;
        if (const auto it = placed_.find(std::string_view(in.symbol)); it != placed_.end()) value = it->second;
        for (const auto& [r, c] : pairs)
            if (inputs[c] == &in) value = stated_value(numbers[r], in);
        if (!value) return std::nullopt;
        if (const double* f = value->as_float()) return *f;
        if (const std::int64_t* i = value->as_int()) return static_cast<double>(*i);
        return std::nullopt;
    };
    for (std::size_t r : placement.rows) {
        const StatedNumber& s = numbers[r];
        if (left == 0 || goes_on[r] || !s.unit || s.percent || s.decibels ||
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
            continue;
        const Dimension& dim = s.unit->unit.dim;
        if (!zero_dimension(dimension_besides_time(dim)) ||
            (!(dim.exps[kDimTime] == Exponent{1, 1}) && !(dim.exps[kDimTime] == Exponent{-1, 1})))
            continue;
        const double x = T_[s.position].value;
        const bool again = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
            if (!is_number_type(in)) return false;
            const std::optional<double> held = held_number(in);
            if (!held || !(*held > 0.0)) return false;
            std::optional<double> other = period_of_rate(x, s.unit->text, in, model_.kinds);
            if (!other) other = rate_of_period(x, s.unit->text, in, model_.kinds);
            return other && std::abs(*other - *held) <= 5e-3 * *held;
        });
        if (again) --left;
    }
    // "Percent overshoot for a damping ratio of 0.4 and a natural frequency
    // of 5 rad/s": a value named as an input of a related capability, one
    // the result does not depend on, is read and said to be unused, as
    // "ω_n = 5" is.
    for (std::size_t r : placement.rows) {
        if (left == 0 || goes_on[r] ||
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
            continue;
        const auto related = related_input_named(numbers[r]);
        if (!related) continue;
        const StatedNumber& s = numbers[r];
        std::string text = related->second + " " + T_[s.position].text;
        if (s.percent) text += " %";
        if (s.unit && !s.percent) text += " " + s.unit->text;
        unused_.push_back(std::move(text));
        --left;
    }
    // "The dome weighs 14 tonnes", "a 1.2 m long arm": a number in prose
    // with the unit of a physical quantity that no input of this capability
    // takes describes the equipment, and is read and said to be unused.
    // Times, rates and angles stay unread: results are made of them, and
    // such a value may belong to another question.
    for (std::size_t r : placement.rows) {
        if (left == 0 || goes_on[r] ||
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
            continue;
        if (!equipment_fact(numbers[r]) && !implementation_rate(numbers[r])) continue;
        const StatedNumber& s = numbers[r];
        // The unit as written ("14 tonnes", not "14 t").
        const bool one_word = s.unit->count == 1 && s.position + 1 < T_.size();
        unused_.push_back(T_[s.position].text + " " + (one_word ? T_[s.position + 1].text : s.unit->text));
        --left;
    }
    for (const auto& [r, c] : pairs) place(inputs[c]->symbol, stated_value(numbers[r], *inputs[c]));
    reading_.unread += left;
    // A number left over whose words name an input that takes another
    // unit: that input's refusal says which unit it takes ("a sampling
    // period of 0.1 kg").
    for (std::size_t r : placement.rows) {
        const StatedNumber& s = numbers[r];
        if (!s.unit || zero_dimension(s.unit->unit.dim) || left == 0) continue;
        const InputSpec* named = nullptr;
        float best = 0.0f;
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            const float score = context_score(s.context, *words[j], index_.idf);
            if (score > best) best = score, named = inputs[j];
        }
        if (!named || kind_dimension(*named) || unit_fits(*named, s.unit)) continue;
        auto converted = convert_stated_unit(T_[s.position].value, s.unit->text, *named, model_.kinds);
        if (!converted.ok() &&
            std::find(reading_.doubts.begin(), reading_.doubts.end(), converted.error()) == reading_.doubts.end())
            doubt(converted.error());
    }
}

// A number with the unit of a mechanical quantity (a mass, a length, a
// power, a volume), written in prose: not after "=" or ":", with a
// unit no number input of this capability takes. A one-letter unit counts only before a word ("1.2 m
// long"), for one letter is too often a symbol ("2 m" of "m = 2 m").
bool CapabilityReader::equipment_fact(const StatedNumber& s) {
    if (!s.unit || s.percent || s.decibels || !std::isfinite(T_[s.position].value)) return false;
    const Dimension besides_time = dimension_besides_time(s.unit->unit.dim);
    if (zero_dimension(besides_time)) return false;
    // A current, a voltage or a temperature is a signal's level, which some
    // question steps or measures ("a step of 2-5 V", "rose 8 degC"): it
    // tells of the equipment only beside a capability none of whose values
    // is a signal's level ("the positioner runs at 24 V" beside a PID's
    // gains).
    if ((!(besides_time.exps[kDimCurrent] == Exponent{}) || !(besides_time.exps[kDimTemperature] == Exponent{})) &&
        !levels_apart())
        return false;
    if (s.position > 0 && (T_[s.position - 1].text == "=" || T_[s.position - 1].text == ":" ||
                           T_[s.position - 1].kind == TokenKind::number))
        return false;
    // The unit as written: "tonnes" reads as "t", and is no symbol.
    const bool spelled = s.unit->count == 1 && s.position + 1 < T_.size() &&
                         T_[s.position + 1].kind == TokenKind::word && char_count(T_[s.position + 1].text) >= 3;
    if (char_count(trim_unicode_space(s.unit->text)) < 2 && !spelled) {
        const std::size_t next = s.position + 1 + s.unit->count;
        if (next >= T_.size() || T_[next].kind != TokenKind::word || T_[next].lower.size() < 3) return false;
    }
    for (const InputSpec& in : proc_.inputs)
        if (is_number_type(in) && unit_fits(in, s.unit)) return false;
    // A value its own words (those before it and the one right after) name
    // as an input of any capability ("a mass of 3 kg") is data of some
    // question, and still blocks.
    // The answer depends on the question alone: every reading shares it.
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(T_);
    if (facts && facts->names_some_input.size() > s.position && facts->names_some_input[s.position])
        return !*facts->names_some_input[s.position];
    std::vector<ContextWord> name;
    for (const ContextWord& w : s.context)
        if (w.weight >= 0.8f) name.push_back(w);
    bool named = false;
    for (const ProcedureSpec& other : model_.procedures) {
        for (const InputSpec& in : other.inputs)
            if (!name.empty() && context_score(name, words_of_input(in), index_.idf) > 0.0f) {
                named = true;
                break;
            }
        if (named) break;
    }
    if (facts) {
        if (facts->names_some_input.size() <= s.position) facts->names_some_input.resize(T_.size());
        facts->names_some_input[s.position] = named;
    }
    return !named;
}

// "We run it at 20 ms sampling on the PLC", "sampled at 10 Hz": a period
// or a rate its own words say is the sampling, on a capability that takes
// no time nor rate and reads matrices written (a continuous model's, or a
// discrete one's already sampled). It says how the model is run, no value
// of the result. A question that turns a continuous model into a discrete
// one ("discretized at 20 ms", "the digital equivalent") keeps it unread,
// and so does one that asks a discrete result of a continuous capability.
bool CapabilityReader::implementation_rate(const StatedNumber& s) {
    if (!s.unit || s.percent || s.decibels || !std::isfinite(T_[s.position].value)) return false;
    const Dimension& dim = s.unit->unit.dim;
    if (!zero_dimension(dimension_besides_time(dim)) || !(dim.exps[kDimAngle] == Exponent{})) return false;
    if (!(dim.exps[kDimTime] == Exponent{1, 1}) && !(dim.exps[kDimTime] == Exponent{-1, 1})) return false;
    // "sampled at", "sampling every", "at 20 ms sampling".
    bool sampling = false;
    for (std::size_t k = s.position, seen = 0; k-- > 0 && seen < 3;) {
        if (T_[k].kind != TokenKind::word) break;
        ++seen;
        sampling = sampling || T_[k].lower.starts_with("sampl");
    }
    const std::size_t after = s.position + 1 + s.unit->count;
    sampling = sampling || (after < T_.size() && T_[after].lower.starts_with("sampl"));
    if (!sampling) return false;
    bool matrix = false;
    for (const InputSpec& in : proc_.inputs) {
        if (in.type == "matrix" && placed_.contains(std::string_view(in.symbol))) matrix = true;
        if (!is_number_type(in)) continue;
        const std::optional<InputUnit>& unit = unit_of(in);
        if ((unit && !zero_dimension(unit->unit.dim)) || kind_dimension(in)) return false;
        for (const std::string& w : words_of(in.meaning))
            if (w.starts_with("sampl") || w == "period" || w == "rate" || w == "time") return false;
    }
    if (!matrix) return false;
    const std::string name = lower_case(proc_.name);
    const bool discrete_capability = name.find("discrete") != std::string::npos;
    static constexpr std::string_view kTurnsDiscrete[] = {
        "zoh",         "foh",          "hold",         "discretize",     "discretise",     "discretized",
        "discretised", "discretizing", "discretising", "discretization", "discretisation", "tustin",
        "bilinear",    "euler",        "c2d",          "equivalent",     "convert",        "converted"};
    for (const Token& t : T_) {
        if (among(t.lower, kTurnsDiscrete)) return false;
        if (!discrete_capability && (t.lower == "discrete" || t.lower == "discrete-time" || t.lower == "digital"))
            return false;
    }
    return true;
}

// No input nor result of this capability is a signal's level or its
// change (a step, an output, an error, a noise): a gain conversion, a
// tuning rule, poles, margins and norms of a transfer function.
bool CapabilityReader::levels_apart() {
    static constexpr std::string_view kLevels[] = {
        "step",      "amplitude",   "input",    "size",    "level", "setpoint", "disturbance", "magnitude",
        "initial",   "output",      "response", "value",   "error", "signal",   "effort",      "change",
        "reference", "measurement", "offset",   "bias",    "noise", "variance", "covariance",  "estimate",
        "state",     "temperature", "voltage",  "current", "final"};
    const auto level = [&](const std::string& meaning) {
        const std::vector<std::string>& words = words_of(meaning);
        return std::any_of(words.begin(), words.end(), [](const std::string& w) { return among(w, kLevels); });
    };
    return std::none_of(proc_.inputs.begin(), proc_.inputs.end(),
                        [&](const InputSpec& in) { return level(in.meaning); }) &&
           std::none_of(proc_.outputs.begin(), proc_.outputs.end(),
                        [&](const OutputSpec& out) { return level(out.meaning); });
}

// The words of a stated number name an input of another capability when
// they hold every word of the name its meaning opens with, two words or
// more ("natural frequency" of "natural frequency in rad/s"), and no word
// of this capability's inputs; its unit must be one that input takes.
std::optional<std::pair<const InputSpec*, std::string>> CapabilityReader::related_input_named(const StatedNumber& s) {
    if (lower_case(proc_.name).find(" from ") == std::string::npos || s.decibels) return std::nullopt;
    const double x = T_[s.position].value;
    if (!std::isfinite(x)) return std::nullopt;
    const std::vector<ContextWord>& name = s.context;
    if (name.empty()) return std::nullopt;
    for (const InputSpec& in : proc_.inputs)
        if (context_score(name, words_of_input(in), index_.idf) > 0.0f) return std::nullopt;
    const auto said = [&](std::string_view w) {
        return std::any_of(name.begin(), name.end(), [&](const ContextWord& c) { return c.text == w; });
    };
    std::vector<std::string> required;
    for (const InputSpec& in : proc_.inputs)
        if (in.required) required.push_back(symbol_key(in.symbol));
    for (const ProcedureSpec& other : model_.procedures) {
        if (other.key == proc_.key) continue;
        // Only a capability that takes every input this one needs is related.
        const bool takes_all = std::all_of(required.begin(), required.end(), [&](const std::string& key) {
            return std::any_of(other.inputs.begin(), other.inputs.end(),
                               [&](const InputSpec& in) { return symbol_key(in.symbol) == key; });
        });
        if (!takes_all) continue;
        for (const InputSpec& in : other.inputs) {
            if (!is_number_type(in) || kind_dimension(in)) continue;
            const auto own = text_phrase(in.meaning);
            const AskedPhrase& head = *own;
            if (head.head.size() < 2) continue;
            std::vector<std::string> words;
            for (const std::string& w : head.head) words.push_back(normalize_word(w));
            if (!std::all_of(words.begin(), words.end(), [&](const std::string& w) { return said(w); })) continue;
            const std::optional<InputUnit>& unit = unit_of(in);
            if (s.percent && unit && !zero_dimension(unit->unit.dim)) continue;
            if (s.unit && !zero_dimension(s.unit->unit.dim) &&
                (!unit || !convert_stated_unit(x, s.unit->text, in, model_.kinds).ok()))
                continue;
            if (!related_input(in.symbol)) continue;
            std::string text;
            for (const std::string& w : head.head) text += (text.empty() ? "" : " ") + w;
            return std::make_pair(&in, std::move(text));
        }
    }
    return std::nullopt;
}

// A value whose own name, in the words before it, is that of an input the
// question already gave another value by its symbol or in an expression
// ("a plant time constant of 10 s ... (a second plant with tau = 3 s)"): the
// input is given twice, and the value goes on no other input. Returns how
// many values left unplaced were such values, which no longer count unread.
std::size_t CapabilityReader::named_again(const std::vector<StatedNumber>& numbers,
                                          std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    std::vector<const InputSpec*> all;
    for (const InputSpec& in : proc_.inputs)
        if (is_number_type(in)) all.push_back(&in);
    std::size_t unplaced = 0;
    for (std::size_t r = 0; r < numbers.size(); ++r) {
        const StatedNumber& s = numbers[r];
        std::vector<ContextWord> name;
        for (const ContextWord& w : s.context)
            if (w.weight >= 0.8f && w.weight <= 1.0f) name.push_back(w);
        // The input named by a word of its own that no other input has.
        const InputSpec* named = nullptr;
        std::size_t count = 0;
        for (const InputSpec* in : all) {
            const WordSet& words = words_of_input(*in);
            const bool own = std::any_of(name.begin(), name.end(), [&](const ContextWord& w) {
                if (!words.contains(std::string_view(w.text))) return false;
                return std::none_of(all.begin(), all.end(), [&](const InputSpec* other) {
                    return other != in && words_of_input(*other).contains(std::string_view(w.text));
                });
            });
            if (own && count++ == 0) named = in;
        }
        if (count != 1 || !placed_.contains(std::string_view(named->symbol))) continue;
        if (kind_dimension(*named) || (s.unit && !zero_dimension(s.unit->unit.dim) && !unit_fits(*named, s.unit)))
            continue;
        if (level_misfits(s.percent, s.decibels, *named)) continue;
        if (gain_named_apart(T_, s, words_of_input(*named))) continue;
        if (same_value(placed_.at(named->symbol), stated_value(s, *named))) continue;
        given_twice(named->symbol);
        const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; });
        if (pair != pairs.end())
            pairs.erase(pair);
        else
            ++unplaced;
    }
    return unplaced;
}

// ---- Times a response reached a percent of its change: "28.3% at 2 s" ----

// The free time input whose meaning is the time to reach `percent` % ("time
// to 28.3 % of the change (s)"), when exactly one says so; with no percent,
// the first input whose meaning is the time to some percent. A whole
// percent is that percent rounded ("28 %" of 28.3 %, "63 %" of 63.2 %).
const InputSpec* CapabilityReader::time_to_percent(std::optional<double> percent) {
    const InputSpec* found = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (placed_.contains(in.symbol) || !is_number_type(in)) continue;
        const auto meaning_tokens = text_tokens(in.meaning);
        const std::vector<Token>& meaning = *meaning_tokens;
        if (meaning.size() < 4 || meaning[0].lower != "time" || meaning[1].lower != "to") continue;
        for (std::size_t k = 2; k + 1 < meaning.size(); ++k)
            if (meaning[k].kind == TokenKind::number &&
                (meaning[k + 1].text == "%" || meaning[k + 1].lower == "percent") &&
                (!percent || std::fabs(meaning[k].value - *percent) < 1e-9 ||
                 (*percent == std::round(*percent) && std::fabs(meaning[k].value - *percent) < 0.5))) {
                if (!percent) return &in;
                if (found) return nullptr;
                found = &in;
            }
    }
    return found;
}

// The free time-constant input of a first-order capability that takes no
// dead time ("time constant in seconds", "plant time constant in seconds"),
// when exactly one input is one. With a dead time the time to 63 % is the
// dead time and the time constant together, so no input is that time.
const InputSpec* CapabilityReader::lag_time_constant() const {
    const InputSpec* found = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        const std::string meaning = lower_case(in.meaning);
        if (meaning.find("dead time") != std::string::npos || meaning.find("delay") != std::string::npos)
            return nullptr;
        if (!is_number_type(in) || meaning.find("time constant") == std::string::npos ||
            meaning.find("closed-loop") != std::string::npos || meaning.find("desired") != std::string::npos)
            continue;
        if (found) return nullptr;
        found = &in;
    }
    return found && !placed_.contains(found->symbol) ? found : nullptr;
}

// A percent of the change and the time it was reached, written together:
// "28.3% at 2 s", "reached 63.2% of its final change after 8 s", "after
// 3 s it had reached 28.3%". The time goes to the input that is the time
// to that percent; the percent itself is no value. Another number between
// the two, an "and" or a mark, or a time without a unit, pairs nothing:
// "after 2 s 28.3% and after 5 s 63.2%" pairs each percent with the time
// before it. A time paired with a percent that no input is the time to
// stays unread, except the time to 63 % (or 63.2 %) of a first-order lag,
// which is its time constant: "reaches 63% of its final value at 4 s",
// "took 90 s to reach 63 % of the rise", "the time to 63%: 0.8 s", "a
// 63.2% time of 2 s".
void CapabilityReader::percent_times() {
    const std::size_t n = T_.size();
    const auto time_at = [&](std::size_t q) -> std::optional<UnitAfter> {
        if (q >= n || used_[q] || T_[q].kind != TokenKind::number) return std::nullopt;
        std::optional<UnitAfter> u = stated_unit_after(T_, q);
        if (!u || u->unit.dim.exps[kDimTime] != Exponent{1, 1}) return std::nullopt;
        return u;
    };
    const auto connector = [](const Token& t) {
        return t.lower == "at" || t.lower == "after" || t.lower == "by" || t.lower == "in" || t.lower == "within";
    };
    // Verbs of a time taken, before the time: "took 90 s to reach 63 %".
    const auto took = [](const Token& t) {
        return t.lower == "took" || t.lower == "takes" || t.lower == "take" || t.lower == "taking";
    };
    // A mark or verb that says what the time to a percent is, right after
    // the percent: "the time to 63%: 0.8 s", "63.2% time is 2 s".
    const auto says = [](const Token& t) {
        return t.text == ":" || t.text == "=" || t.lower == "is" || t.lower == "was";
    };
    const auto sixty_three = [](double v) { return std::fabs(v - 63.0) < 1e-9 || std::fabs(v - 63.2) < 0.015; };
    const InputSpec* lag_tau = lag_time_constant();
    // The number after a connector, past a "t =" that names it.
    const auto after_connector = [&](std::size_t k) {
        std::size_t q = k + 1;
        if (q + 1 < n && T_[q].lower == "t" && T_[q + 1].text == "=") q += 2;
        return q;
    };
    for (std::size_t p = 0; p + 1 < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || !percent_after(p)) continue;
        const bool to_tau = !time_to_percent(std::nullopt) && lag_tau && sixty_three(T_[p].value);
        if (!to_tau && !time_to_percent(std::nullopt)) continue;
        std::optional<std::size_t> time;
        // Forward: the percent, a few words, a connector and the time.
        for (std::size_t k = p + 2; k < n && k <= p + 8; ++k) {
            // A time counted from the step ("28.3 % of the change 1.8 min
            // after the step") or right after the verb of reaching ("the
            // 28.3 % point was reached 95 s after the step").
            if (T_[k].kind == TokenKind::number) {
                const std::optional<UnitAfter> u = time_at(k);
                const std::size_t past = u ? k + 1 + u->count : n;
                const bool counted = past < n && (T_[past].lower == "after" || T_[past].lower == "later");
                const bool reached = T_[k - 1].lower == "reached" || T_[k - 1].lower == "hit";
                if (u && (counted || reached)) time = k;
                break;
            }
            if (T_[k].lower == "and") break;
            const bool time_of = to_tau && T_[k].lower == "of" && T_[k - 1].lower == "time";
            // "the 28 % time is 4 s", "the time to 28.3 %: 4 s": the time
            // to the percent said as such.
            const bool time_said =
                says(T_[k]) && (T_[k - 1].lower == "time" ||
                                (k == p + 2 && p >= 2 && T_[p - 1].lower == "to" && T_[p - 2].lower == "time"));
            if ((connector(T_[k]) || (to_tau && says(T_[k])) || time_of || time_said) && time_at(after_connector(k))) {
                time = after_connector(k);
                break;
            }
            if (T_[k].kind != TokenKind::word) break;
        }
        // Backward: a connector and the time, a few words, the percent.
        if (!time)
            for (std::size_t back = 1; back <= 10 && back <= p; ++back) {
                const std::size_t q = p - back;
                if (T_[q].kind != TokenKind::number) {
                    if (T_[q].kind != TokenKind::word || T_[q].lower == "and") break;
                    continue;
                }
                const std::optional<UnitAfter> u = time_at(q);
                if (u && q > 0 &&
                    (connector(T_[q > 2 && T_[q - 1].text == "=" ? q - 3 : q - 1]) || (to_tau && took(T_[q - 1]))) &&
                    std::all_of(T_.begin() + static_cast<std::ptrdiff_t>(q + 1 + u->count),
                                T_.begin() + static_cast<std::ptrdiff_t>(p),
                                [](const Token& t) { return t.kind == TokenKind::word || t.text == ","; }))
                    time = q;
                break;
            }
        if (!time) continue;
        StatedNumber s;
        s.position = *time;
        s.unit = time_at(*time);
        used_[p] = used_[p + 1] = true;
        for (std::size_t k = *time; k <= *time + s.unit->count && k < n; ++k) used_[k] = true;
        // The words between the percent and its time ("of its final
        // value", "to reach") say what was measured, not what is asked.
        if (to_tau)
            for (std::size_t k = std::min(p, *time); k < std::max(p, *time); ++k)
                if (T_[k].kind == TokenKind::word) used_[k] = true;
        // The time to a percent no input is the time to goes to no
        // other input either.
        if (const InputSpec* in = to_tau ? lag_tau : time_to_percent(T_[p].value))
            place(in->symbol, stated_value(s, *in));
        else
            ++reading_.unread;
    }
}

// ---- A measured step response in words: "peaks at 1.25 at 0.8 s and
// settles at 1.0" ----

// The free number input whose meaning starts with `words` ("peak value",
// "time of the peak", "final").
const InputSpec* CapabilityReader::input_meaning_starting(std::string_view words) const {
    for (const InputSpec& in : proc_.inputs)
        if (!placed_.contains(in.symbol) && is_number_type(in) && lower_case_starts_with(in.meaning, words)) return &in;
    return nullptr;
}

// A response's peak and where it settles, written as verbs: "peaks at
// 1.25 at t = 0.8 s", "peaking at 3.1 after 0.6 s", "peaks 6.1 at 0.25s",
// "settles at 1.0", "levels off at 2.5". The peak goes to the peak value,
// a time right after it to the time of the peak, the settled value to the
// final value. A capability without such an input leaves those numbers
// unread: a settled value is no settling band.
void CapabilityReader::measured_response() {
    const std::size_t n = T_.size();
    const auto value_at = [&](std::size_t v) {
        return v < n && T_[v].kind == TokenKind::number && !used_[v] && !percent_after(v);
    };
    // The peak and the settled value are levels of the measured signal,
    // written in its own unit ("peaked at 11.8 mm", "settled at 6.0 L/s"):
    // an input of no unit takes them as they are when both levels are in
    // that one unit. Levels in two units, or in a unit of time, are left
    // unread.
    std::optional<std::string> level_unit;
    bool levels_agree = true;
    const auto signal_level = [&](const InputSpec& in, const std::optional<UnitAfter>& u) {
        if (!u || zero_dimension(u->unit.dim) || kind_dimension(in) || unit_of(in)) return false;
        if (time_alone(u->unit.dim)) return false;
        if (level_unit && *level_unit != u->text) levels_agree = false;
        level_unit = u->text;
        return true;
    };
    std::vector<const InputSpec*> levels_placed;
    const auto take = [&](const InputSpec* in, std::size_t v) {
        StatedNumber s;
        s.position = v;
        s.unit = stated_unit_after(T_, v);
        const std::size_t count = s.unit ? s.unit->count : 0;
        for (std::size_t k = v; k <= v + count && k < n; ++k) used_[k] = true;
        const bool level = in && !time_input(*in) && signal_level(*in, s.unit);
        if (in && (unit_fits(*in, s.unit) || level)) {
            place(in->symbol, stated_value(s, *in));
            if (level) levels_placed.push_back(in);
        } else {
            ++reading_.unread;
        }
        return v + 1 + count;
    };
    // The size of the step, in the signal's own unit: "a step of 2 V",
    // "a 2V step", "a 10% step", and an actuator moved by an amount:
    // "bump the valve by 4 %", "open the steam valve by 10%", "raised the
    // gas by 5 %", "an 8 % increase in fuel". A step in percent is its
    // number of percent, the unit a process gain is written per; a time or
    // a rate is no step size. Only the words of a rise are read: the sign
    // of "lowered by 5 %" is the writer's, and is left unread.
    if (const InputSpec* size = input_meaning_starting("step size"); size && !kind_dimension(*size)) {
        // The tokens of the unit after a step size at `v`, or nothing.
        const auto size_unit = [&](std::size_t v) -> std::optional<std::size_t> {
            if (!value_at(v) && !(v < n && T_[v].kind == TokenKind::number && !used_[v] && percent_after(v)))
                return std::nullopt;
            if (!std::isfinite(T_[v].value)) return std::nullopt;
            if (percent_after(v)) return 1;
            const std::optional<UnitAfter> u = stated_unit_after(T_, v);
            if (!u || zero_dimension(u->unit.dim) || u->unit.dim.exps[kDimTime] == Exponent{1, 1} ||
                u->unit.dim.exps[kDimTime] == Exponent{-1, 1})
                return std::nullopt;
            return u->count;
        };
        const auto moves_by = [&](std::size_t k) -> std::size_t {
            static constexpr std::string_view verbs[] = {"bump",  "bumped", "bumping", "step",     "stepped",
                                                         "kick",  "kicked", "open",    "opened",   "opening",
                                                         "raise", "raised", "raising", "increase", "increased"};
            if (!among(T_[k].lower, verbs)) return n;
            for (std::size_t j = k + 1; j < n && j <= k + 5; ++j) {
                if (T_[j].lower == "by") return j + 1;
                // "opened a further 15 %", "raised another 2 V".
                if ((T_[j].lower == "further" || T_[j].lower == "another") && j + 1 < n &&
                    T_[j + 1].kind == TokenKind::number)
                    return j + 1;
                if (T_[j].kind != TokenKind::word || T_[j].lower == "gain") return n;
            }
            return n;
        };
        const bool loop_question = std::any_of(T_.begin(), T_.end(), [](const Token& t) {
            return among(t.lower, {"feedback", "closed-loop", "closed", "controller"});
        });
        for (std::size_t k = 0; k + 2 < n; ++k) {
            std::size_t v = n;
            if (T_[k].lower == "step" && T_[k + 1].lower == "of") v = k + 2;
            if (v == n) v = moves_by(k);
            // "we applied 2 V and the spool settled at 10 mm", "applying a
            // 5 % input", "if I feed it a steady 2 V", "put in a constant
            // 3 V": the amount put in, in the signal's unit.
            static constexpr std::string_view kPutIn[] = {"applied", "applying", "apply",   "feed",   "feeding",
                                                          "fed",     "put",      "putting", "inject", "injected"};
            // Into a closed loop the amount goes to the loop, not to the
            // function written.
            if (v == n && among(T_[k].lower, kPutIn) && !loop_question) {
                v = k + 1;
                if (v < n && (T_[v].lower == "it" || T_[v].lower == "in" || T_[v].lower == "into")) ++v;
                if (v < n && (T_[v].lower == "a" || T_[v].lower == "an")) ++v;
                if (v < n && (T_[v].lower == "steady" || T_[v].lower == "constant")) ++v;
            }
            // "a steady 1.5 V goes in", "a constant 2 V input": a level
            // held at the input, not one the output settles at.
            if (v == n && !loop_question && (T_[k].lower == "steady" || T_[k].lower == "constant") && k > 0 &&
                (T_[k - 1].lower == "a" || T_[k - 1].lower == "an")) {
                if (const std::optional<std::size_t> count = size_unit(k + 1); count && k + *count + 2 < n) {
                    const std::string_view after = T_[k + *count + 2].lower;
                    const std::string_view then = k + *count + 3 < n ? std::string_view(T_[k + *count + 3].lower) : "";
                    if (after == "input" || ((after == "goes" || after == "go" || after == "is") &&
                                             (then == "in" || then == "into" || then == "applied" || then == "fed")))
                        v = k + 1;
                }
            }
            if (v == n) {
                const std::optional<std::size_t> count = size_unit(k);
                if (count && k + *count + 1 < n &&
                    (T_[k + *count + 1].lower == "step" || T_[k + *count + 1].lower == "increase"))
                    v = k;
            }
            if (v == n) continue;
            std::optional<std::size_t> count = size_unit(v);
            // "the input to 5/(s + 5) is raised by 2 units", "raise the
            // input by 3": the input moved by a bare amount is moved in its
            // own units.
            if (!count && !loop_question && v < n && v > k && T_[v - 1].lower == "by" && value_at(v) &&
                std::isfinite(T_[v].value) && !stated_unit_after(T_, v)) {
                bool input = false;
                for (std::size_t j = k; j-- > 0 && j + 30 > k && !is_sentence_end(T_[j]) && !input;)
                    input = T_[j].lower == "input";
                for (std::size_t j = k + 1; j < v && !input; ++j) input = T_[j].lower == "input";
                if (input) count = v + 1 < n && (T_[v + 1].lower == "units" || T_[v + 1].lower == "unit") ? 1 : 0;
            }
            if (!count) continue;
            place(size->symbol, InputValue::number(T_[v].value));
            for (std::size_t j = v; j <= v + *count && j < n; ++j) used_[j] = true;
            break;
        }
    } else if (words_of(proc_.name).end() !=
               std::find(words_of(proc_.name).begin(), words_of(proc_.name).end(), "step")) {
        // A step response taken for a unit step, with no input for the
        // step's size: a step of size 1 in the signal's unit ("for a 1 V
        // step", "a step of 1 V") is the unit step it assumes. A step of
        // another size stays unread, for no input scales the response.
        for (std::size_t k = 0; k + 2 < n; ++k) {
            std::size_t v = n, unit_end = n;
            const auto unit_count = [&](std::size_t at) -> std::size_t {
                if (at >= n || T_[at].kind != TokenKind::number || used_[at] || T_[at].value != 1.0) return 0;
                const std::optional<UnitAfter> u = stated_unit_after(T_, at);
                if (!u || zero_dimension(u->unit.dim) || u->unit.dim.exps[kDimTime] == Exponent{1, 1} ||
                    u->unit.dim.exps[kDimTime] == Exponent{-1, 1})
                    return 0;
                return u->count;
            };
            if (T_[k].lower == "step" && T_[k + 1].lower == "of" && unit_count(k + 2)) {
                v = k + 2;
                unit_end = v + unit_count(v);
            } else if (const std::size_t c = unit_count(k); c && k + c + 1 < n && T_[k + c + 1].lower == "step") {
                v = k;
                unit_end = k + c;
            }
            if (v == n) continue;
            for (std::size_t j = v; j <= unit_end && j < n; ++j) used_[j] = true;
            break;
        }
    }
    // The words the levels below are said by: any other word says none.
    static const WordTable kLevelWords(std::array<std::string_view, 34>{
        "peaks",        "peaked",  "peaking",  "peak",   "overshoots", "overshot", "overshooting",
        "overshoot",    "shot",    "rose",     "went",   "climbed",    "jumped",   "swung",
        "settles",      "settled", "settling", "steady", "levels",     "levelled", "leveled",
        "steady-state", "stays",   "stayed",   "stay",   "rest",       "rests",    "sat",
        "sits",         "final",   "ends",     "ended",  "finishes",   "finished"});
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::string_view w = T_[k].lower;
        if (!kLevelWords.contains(w)) continue;
        // The noun reads as the verb when the level follows it: "a peak of
        // 3.4", "peak 3.4 at 0.9 s", "moved to a final 19 mm".
        const bool noun_level = k + 2 < n && (T_[k + 1].kind == TokenKind::number ||
                                              (T_[k + 1].lower == "of" && T_[k + 2].kind == TokenKind::number));
        // "overshoots to 13.8 mm" names the peak; "overshoots by 20 %" no level.
        // The verb may reach here as the noun ("overshot" read as a typing
        // error of "overshoot"): "overshoot to 1490 rpm" with its level.
        const bool overshoot_to =
            ((w == "overshoots" || w == "overshot" || w == "overshooting") && T_[k + 1].lower == "to") ||
            (w == "overshoot" && T_[k + 1].lower == "to" && k + 2 < n && T_[k + 2].kind == TokenKind::number);
        // "shot up to 7.3, came back and sat at 6.0", "rose to 1.3 before
        // settling at 1.0": a climb to a level that the response later comes
        // back from, or settles after, is its peak. A climb alone may be
        // where it ends.
        std::size_t climb = 0;  // the tokens of the verb
        if ((w == "shot" || w == "rose" || w == "went" || w == "climbed" || w == "jumped" || w == "swung") &&
            input_meaning_starting("peak value")) {
            climb = T_[k + 1].lower == "up" ? 2 : 1;
            if (k + climb + 1 >= n || T_[k + climb].lower != "to" || T_[k + climb + 1].kind != TokenKind::number)
                climb = 0;
            bool back = false;
            for (std::size_t j = k + climb + 2; climb && j < n && j < k + climb + 14 && !back; ++j) {
                const std::string_view later = T_[j].lower;
                back = later == "back" || later.starts_with("settl") || later == "sat" || later == "sits" ||
                       later == "levelled" || later == "leveled";
            }
            if (!back) climb = 0;
        }
        const bool peak =
            w == "peaks" || w == "peaked" || w == "peaking" || (w == "peak" && noun_level) || overshoot_to || climb;
        std::size_t settle = 0;  // the tokens of the verb
        if (w == "settles" || w == "settled" || w == "settling") settle = 1;
        // "steady 3.5 V", "steady state 3.5 V", "steady-state of 2.5".
        if ((w == "steady" || w == "steady-state") && noun_level) settle = 1;
        if (w == "steady" && T_[k + 1].lower == "state" && k + 2 < n && T_[k + 2].kind == TokenKind::number) settle = 2;
        if ((w == "levels" || w == "levelled" || w == "leveled") && T_[k + 1].lower == "off") settle = 2;
        if ((w == "stays" || w == "stayed" || w == "stay" || w == "rest" || w == "rests") && T_[k + 1].lower == "at")
            settle = 1;
        // "came back and sat at 6.0": where a response that peaked ended, for
        // a capability that takes both levels; "the zero sits at 1 rad/s"
        // places a root or a frequency.
        if ((w == "sat" || w == "sits") && T_[k + 1].lower == "at" &&
            std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                        [](const InputSpec& in) { return lower_case_starts_with(in.meaning, "peak value"); }) &&
            input_meaning_starting("final"))
            settle = 1;
        if (w == "final" && T_[k + 1].kind == TokenKind::number) settle = 1;
        // "ends at 10 mm", "ended up at 2.5 V", "finishes at 4 bar".
        if ((w == "ends" || w == "ended" || w == "finishes" || w == "finished") && T_[k + 1].lower == "at") settle = 1;
        if ((w == "ends" || w == "ended") && T_[k + 1].lower == "up" && k + 2 < n && T_[k + 2].lower == "at")
            settle = 2;
        if (!peak && !settle) continue;
        std::size_t v = k + (climb ? climb : peak ? 1 : settle);
        if (v < n && (T_[v].lower == "at" || T_[v].lower == "to" || (peak && T_[v].lower == "of"))) ++v;
        if (!value_at(v)) continue;
        const std::optional<UnitAfter> unit = stated_unit_after(T_, v);
        if (unit && unit->unit.dim.exps[kDimTime] == Exponent{1, 1}) continue;  // "peaks at 2 s" is a time
        // "settled 60 °C higher", "settled 12 units higher" is a change, no
        // level.
        std::size_t past = v + 1 + (unit ? unit->count : 0);
        if (!unit && past < n && (T_[past].lower == "unit" || T_[past].lower == "units")) ++past;
        if (past < n && (T_[past].lower == "higher" || T_[past].lower == "lower" || T_[past].lower == "up" ||
                         T_[past].lower == "down"))
            continue;
        // The verb of a value placed says what the value is, no word the
        // question asks about ("settles" is no settling time).
        const auto verb_read = [&](const InputSpec* in) {
            if (!in || !placed_.contains(std::string_view(in->symbol))) return;
            for (std::size_t j = k; j < v; ++j) used_[j] = true;
        };
        if (settle) {
            const InputSpec* final_value = input_meaning_starting("final");
            // "the crossover stays at 2.5 rad/s": without a final value to
            // take it, a level in the unit an input of this capability is
            // measured in is left to the words around it.
            if (!final_value && unit && !zero_dimension(unit->unit.dim) &&
                std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
                    return is_number_type(in) && (kind_dimension(in) || unit_of(in)) && unit_tells(in, unit);
                }))
                continue;
            take(final_value, v);
            verb_read(final_value);
            continue;
        }
        const InputSpec* peak_value = input_meaning_starting("peak value");
        std::size_t after = take(peak_value, v);
        verb_read(peak_value);
        // The time of the peak right after it: "at 0.9 s", "after 3 ms",
        // or a time counted from the step, "11.8 mm 0.15 s after the step".
        std::size_t t = n;
        if (after < n && (T_[after].lower == "at" || T_[after].lower == "after" || T_[after].lower == "in")) {
            t = after + 1;
            if (t + 1 < n && T_[t].lower == "t" && T_[t + 1].text == "=") t += 2;
        } else if (after < n && value_at(after)) {
            const std::optional<UnitAfter> time = stated_unit_after(T_, after);
            const std::size_t next = after + 1 + (time ? time->count : 0);
            if (next < n && T_[next].lower == "after") t = after;
        }
        const std::optional<UnitAfter> time = value_at(t) ? stated_unit_after(T_, t) : std::nullopt;
        if (time && time->unit.dim.exps[kDimTime] == Exponent{1, 1})
            take(input_meaning_starting("time of the peak"), t);
    }
    // The level written before the words of its moment: "9.1 V at the peak
    // (0.25 s)", "7.6 V at steady state", "3.5 V in steady state". A time
    // in brackets right after the peak is its time.
    for (std::size_t v = 0; v + 2 < n; ++v) {
        if (!value_at(v)) continue;
        const std::optional<UnitAfter> unit = stated_unit_after(T_, v);
        if (unit && time_alone(unit->unit.dim)) continue;
        std::size_t k = v + 1 + (unit ? unit->count : 0);
        if (k + 1 >= n || (T_[k].lower != "at" && T_[k].lower != "in")) continue;
        std::size_t word = k + 1;
        if (T_[word].lower == "the" && word + 1 < n) ++word;
        const bool peak = T_[k].lower == "at" && T_[word].lower == "peak";
        const bool steady = T_[word].lower == "steady-state" ||
                            (T_[word].lower == "steady" && word + 1 < n && T_[word + 1].lower == "state");
        if (!peak && !steady) continue;
        const InputSpec* in = input_meaning_starting(peak ? "peak value" : "final");
        if (!in) continue;
        take(in, v);
        const std::size_t end = word + (T_[word].lower == "steady" ? 2 : 1);
        for (std::size_t j = k; j < end; ++j) used_[j] = true;
        if (peak && end + 2 < n && T_[end].text == "(" && value_at(end + 1)) {
            const std::optional<UnitAfter> time = stated_unit_after(T_, end + 1);
            const std::size_t close = end + 2 + (time ? time->count : 0);
            if (time && time->unit.dim.exps[kDimTime] == Exponent{1, 1} && close < n && T_[close].text == ")")
                take(input_meaning_starting("time of the peak"), end + 1);
        }
    }
    // A peak and a settled level in two units are not one signal's: both
    // are taken back, and the reading stays incomplete.
    if (!levels_agree)
        for (const InputSpec* in : levels_placed) {
            placed_.erase(in->symbol);
            ++reading_.unread;
        }
}

// ---- The size of a step put in: "a step of 5 V", "a 5 % valve step",
// "stepped the setpoint by 200 rpm", "valve +5 %" ----

// The places a question writes the size of a step it put in, each as its
// number and the last token of its words. `unit` gives the count of tokens
// after a number that are its unit when the caller takes that unit for a
// step's (0 when it does not). The step is "a step of 5 V", "a 200 rpm
// step", "a 5 % valve step", a verb of the step before "by" ("stepped the
// setpoint by 200 rpm", "bumped the valve by 5 %"), or a level written with
// its sign after a word ("valve +5 %", "controller output -2 %"), which is
// the only form whose size may be negative. A "by" after the output's own
// move or after "and" belongs to another clause ("bumped it and it rose by
// 3 cm" writes the output's rise).
std::vector<std::pair<std::size_t, std::size_t>> CapabilityReader::step_sizes(
    const std::function<std::size_t(std::size_t)>& unit) const {
    const std::size_t n = T_.size();
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const auto size_at = [&](std::size_t v, bool signed_level) -> std::size_t {
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value)) return 0;
        if (!signed_level && T_[v].value <= 0.0) return 0;
        return unit(v);
    };
    const auto add = [&](std::size_t v, std::size_t last) {
        if (std::none_of(out.begin(), out.end(), [&](const auto& found) { return found.first == v; }))
            out.emplace_back(v, last);
    };
    const auto step_verb = [](std::string_view w) {
        return w == "stepped" || w == "step" || w == "raised" || w == "bumped" || w == "pushed";
    };
    const auto ends_clause = [](std::string_view w) {
        return w == "and" || w == "then" || w == "while" || w == "rose" || w == "risen" || w == "moved" ||
               w == "went" || w == "increased" || w == "climbed" || w == "fell" || w == "dropped" ||
               w.starts_with("overshot") || w.starts_with("overshoot") || w.starts_with("settl") ||
               w.starts_with("peak") || w == "reached";
    };
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view w = T_[k].lower;
        // "a step of 4 degC".
        if (w == "step" && k + 2 < n && T_[k + 1].lower == "of")
            if (const std::size_t count = size_at(k + 2, false)) add(k + 2, k + 2 + count);
        // "a 200 rpm step", "a 5 % valve step".
        if (const std::size_t count = size_at(k, false)) {
            std::size_t noun = k + 1 + count;
            if (noun + 1 < n && T_[noun].kind == TokenKind::word && T_[noun].lower != "step" &&
                T_[noun].lower != "change" && (T_[noun + 1].lower == "step" || T_[noun + 1].lower == "change"))
                ++noun;
            if (noun < n && T_[noun].lower == "step") add(k, noun);
        }
        // "stepped the speed setpoint by 200 rpm", "bumped the valve by 5 %".
        if (step_verb(w))
            for (std::size_t j = k + 1; j < n && j <= k + 5; ++j) {
                if (T_[j].kind != TokenKind::word || ends_clause(T_[j].lower)) break;
                if (T_[j].lower == "by") {
                    if (const std::size_t count = size_at(j + 1, false)) add(j + 1, j + 1 + count);
                    break;
                }
            }
        // "speed +4 %", "valve stepped +10 %": "+30 s later" moves a moment,
        // which no caller's unit takes.
        if (k > 0 && (T_[k].text.starts_with('+') || T_[k].text.starts_with('-')) &&
            T_[k - 1].kind == TokenKind::word && T_[k].value != 0.0)
            if (const std::size_t count = size_at(k, true)) add(k, k + count);
    }
    return out;
}

// ---- A step test reported by its changes: "input stepped from 30 to 40
// %, output went from 50 to 80" ----

// A signal's move written by its two levels, "the input stepped from 30 to
// 40 %", "the output went from 50 to 80 °C", is a change of 10 and of 30:
// the difference goes to the input step size or the total output change,
// and a capability that takes a process gain instead gets the output's
// change over the input's once both are written. The clause must name
// which signal moved ("input", "output"; a controller's output, a valve, a
// heater or the fuel are the process input, a level, a temperature or a
// pressure its output): a pair no such word names is left to the other rules,
// and its levels never land on a change as they are.
void CapabilityReader::step_changes() {
    const InputSpec* dy = input_meaning_starting("total output change");
    const InputSpec* du = input_meaning_starting("input step size");
    const InputSpec* gain = nullptr;
    if (!dy && !du) gain = input_meaning_starting("process gain");
    // A capability that takes the step's size alone ("bumped the input
    // from 0 to 2 V" of a second-order fit) gets the input's change written
    // by its two levels.
    const bool size_only = !dy && !du && !gain;
    if (size_only) du = input_meaning_starting("step size");
    if (!dy && !du && !gain) return;
    const std::size_t n = T_.size();
    const auto level_at = [&](std::size_t v) {
        return v < n && T_[v].kind == TokenKind::number && !used_[v] && std::isfinite(T_[v].value);
    };
    // The tokens after a level's number that are its unit, "%" included.
    const auto unit_count = [&](std::size_t v) -> std::size_t {
        if (percent_after(v)) return 1;
        const std::optional<UnitAfter> u = stated_unit_after(T_, v);
        return u ? u->count : 0;
    };
    const auto unit_text = [&](std::size_t v) {
        std::string text;
        for (std::size_t k = v + 1; k <= v + unit_count(v); ++k) text += T_[k].lower;
        return text;
    };
    std::optional<double> input_change, output_change;
    std::vector<std::size_t> input_tokens, output_tokens;
    for (std::size_t k = 0; k + 3 < n; ++k) {
        if (T_[k].lower != "from" || !level_at(k + 1)) continue;
        const std::size_t first = k + 1;
        const std::size_t to = first + 1 + unit_count(first);
        if (to + 1 >= n || T_[to].lower != "to" || !level_at(to + 1)) continue;
        const std::size_t second = to + 1;
        // Both levels in one unit: "from 2 kW to 3 kW", "from 30 to 40 %".
        const std::string u1 = unit_text(first), u2 = unit_text(second);
        if (!u1.empty() && u1 != u2) continue;
        const std::optional<UnitAfter> time = stated_unit_after(T_, second);
        if (time && time->unit.dim.exps[kDimTime] == Exponent{1, 1}) continue;  // "from 2 s to 5 s" is a span
        // The signal the clause names before the pair.
        int role = 0;  // 1 the input, 2 the output
        for (std::size_t back = 1; back <= 8 && back <= k; ++back) {
            const Token& t = T_[k - back];
            if (t.kind != TokenKind::word) break;
            // A valve is moved by the controller; a level, a temperature
            // or a pressure is what the process does with it.
            const std::string w = normalize_word(t.lower);
            if (w == "input" || w == "valve" || w == "heater" || w == "fuel") role = 1;
            if (w == "level" || w == "temperature" || w == "pressure") role = 2;
            if (w == "output") role = k - back > 0 && T_[k - back - 1].lower == "controller" ? 1 : 2;
            if (role) break;
        }
        if (!role) continue;
        const double change = T_[second].value - T_[first].value;
        std::vector<std::size_t>& tokens = role == 1 ? input_tokens : output_tokens;
        std::optional<double>& slot = role == 1 ? input_change : output_change;
        if (slot) return;  // two moves of one signal: which one is the step is unsaid
        slot = change;
        for (std::size_t j = first; j <= second + unit_count(second); ++j) tokens.push_back(j);
    }
    // "speed +4 %", "controller output -2 %", "valve stepped +10 %": a level
    // written with its sign and a unit, named by no "=", is a change made to
    // a signal; the one such change of a question is the step put in.
    if (du && !size_only && !input_change && !placed_.contains(du->symbol)) {
        // "+30 s later" moves a moment, not a level.
        const auto signed_unit = [&](std::size_t v) -> std::size_t {
            if (!T_[v].text.starts_with('+') && !T_[v].text.starts_with('-')) return 0;
            if (const std::optional<UnitAfter> u = stated_unit_after(T_, v);
                u && !percent_after(v) && u->unit.dim.exps[kDimTime] != Exponent{})
                return 0;
            return unit_count(v);
        };
        const std::vector<std::pair<std::size_t, std::size_t>> signed_changes = step_sizes(signed_unit);
        if (signed_changes.size() == 1) {
            const auto [v, last] = signed_changes.front();
            input_change = T_[v].value;
            for (std::size_t j = v; j <= last; ++j) input_tokens.push_back(j);
        }
    }
    const auto consume = [&](const std::vector<std::size_t>& tokens) {
        for (std::size_t j : tokens) used_[j] = true;
    };
    if (gain) {
        if (!input_change || !output_change || *input_change == 0.0 || placed_.contains(gain->symbol)) return;
        consume(input_tokens);
        consume(output_tokens);
        place(gain->symbol, InputValue::number(*output_change / *input_change));
        return;
    }
    if (input_change && du) {
        consume(input_tokens);
        place(du->symbol, InputValue::number(*input_change));
    }
    if (output_change && dy) {
        consume(output_tokens);
        place(dy->symbol, InputValue::number(*output_change));
    }
}

// ---- The two changes of a bump test in words: "a 5 % valve step gave an
// 8 % level change", "the temperature rose 7.5 K in total" ----

// A capability fitted to a step test takes the size of the step put in
// and the whole change of the output. The step is "a 5 % valve step", "a
// 4 unit change of the input" or "stepped by 10 %"; the output's change is
// "an 8 % level change", "moved 12 units", "rose by 15 degC in total".
// Each is read only when the question writes exactly one of its kind; a
// change whose words name the input ("valve", "input") is never the
// output's, a time or a rate is neither, and a fall keeps its sign unread.
void CapabilityReader::bump_test_changes() {
    const InputSpec* dy = input_meaning_starting("total output change");
    const InputSpec* du = input_meaning_starting("input step size");
    const InputSpec* gain = !dy && !du ? input_meaning_starting("process gain") : nullptr;
    if (!dy && !du && !gain) return;
    const std::size_t n = T_.size();
    // The tokens of a change's unit after the number at `v`: "%", a unit
    // that is no time or frequency ("6 L/min" is a flow), or the word
    // "unit(s)"; nothing when the number is no change of a signal.
    Dimension per_time{};
    per_time.exps[kDimTime] = Exponent{-1, 1};
    const auto change_unit = [&](std::size_t v) -> std::optional<std::size_t> {
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) || T_[v].value <= 0.0)
            return std::nullopt;
        if (percent_after(v)) return 1;
        if (v + 1 < n && (T_[v + 1].lower == "unit" || T_[v + 1].lower == "units")) return 1;
        const std::optional<UnitAfter> u = stated_unit_after(T_, v);
        if (!u || zero_dimension(u->unit.dim) || time_alone(u->unit.dim) || u->unit.dim == per_time)
            return std::nullopt;
        return u->count;
    };
    const auto names_input = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (T_[k].lower == "input" || T_[k].lower == "valve" || T_[k].lower == "command") return true;
        return false;
    };
    // The words of the clause before `v`, back to a mark or a number.
    const auto clause_start = [&](std::size_t v) {
        std::size_t k = v;
        while (k > 0 && T_[k - 1].kind == TokenKind::word && v - k < 6) --k;
        return k;
    };
    // "a 5 % valve step", "a step of 5 %", "bumped the valve by 5 %".
    std::vector<std::pair<std::size_t, std::size_t>> steps =  // number, last token
        step_sizes([&](std::size_t v) -> std::size_t {
            const std::optional<std::size_t> count = change_unit(v);
            return count && T_[v].text[0] != '+' && T_[v].text[0] != '-' ? *count : 0;
        });
    std::vector<std::pair<std::size_t, std::size_t>> outputs;
    std::optional<std::size_t> ended_verb;
    for (std::size_t v = 0; v < n; ++v) {
        const std::optional<std::size_t> count = change_unit(v);
        if (!count || std::any_of(steps.begin(), steps.end(), [&](const auto& step) { return step.first == v; }))
            continue;
        std::size_t after = v + 1 + *count;
        // "a 6 % flow change", "a 4 unit change of the input".
        std::size_t noun = after;
        if (noun + 1 < n && T_[noun].kind == TokenKind::word && T_[noun].lower != "step" &&
            T_[noun].lower != "change" && (T_[noun + 1].lower == "step" || T_[noun + 1].lower == "change"))
            ++noun;
        if (noun < n && T_[noun].lower == "change") {
            const bool of_input = noun + 3 < n && T_[noun + 1].lower == "of" &&
                                  (T_[noun + 2].lower == "input" || T_[noun + 3].lower == "input");
            if (of_input || names_input(after, noun)) {
                steps.emplace_back(v, noun + (of_input ? (T_[noun + 2].lower == "input" ? 2 : 3) : 0));
            } else {
                outputs.emplace_back(v, noun);
            }
            continue;
        }
        // "4 % more fuel", "opened the valve 4 % more": the step put in;
        // "settled 60 °C higher", "ending 30 °C up": the output's rise.
        if (after < n && T_[after].lower == "more" &&
            ((after + 1 < n && T_[after + 1].kind == TokenKind::word && T_[after + 1].lower != "than") ||
             names_input(clause_start(v), v))) {
            steps.emplace_back(v, after);
            continue;
        }
        if (after < n && (T_[after].lower == "higher" || T_[after].lower == "hotter" || T_[after].lower == "up") &&
            !names_input(clause_start(v), v)) {
            // The verb before it says where the output ended, no settling
            // time asked: "settled 60 °C higher".
            if (v > 0 && (T_[v - 1].lower.starts_with("settl") || T_[v - 1].lower.starts_with("end")))
                ended_verb = v - 1;
            outputs.emplace_back(v, after);
            continue;
        }
        // "rose 7.5 K", "moved by 12 units", "went up by 3 %".
        std::size_t verb = v;
        if (verb > 0 && T_[verb - 1].lower == "by") --verb;
        if (verb > 1 && T_[verb - 1].lower == "up" && T_[verb - 2].lower == "went") --verb;
        if (verb == 0) continue;
        const std::string_view w = T_[verb - 1].lower;
        if (w == "rose" || w == "risen" || w == "moved" || w == "increased" || w == "climbed" || w == "went" ||
            w == "up") {
            if (names_input(clause_start(verb - 1), verb - 1)) continue;
            // "stepped the firing rate up by 3 %": "up" after the verb of
            // the step is the step's size, no rise of the output.
            if (w == "up") {
                bool stepped = false;
                for (std::size_t j = clause_start(verb - 1); j + 1 < verb; ++j)
                    stepped = stepped || T_[j].lower == "stepped" || T_[j].lower == "bumped" ||
                              T_[j].lower == "raised" || T_[j].lower == "pushed" || T_[j].lower == "turned";
                if (stepped) continue;
            }
            std::size_t last = v + *count;
            if (last + 2 < n && T_[last + 1].lower == "in" && T_[last + 2].lower == "total") last += 2;
            outputs.emplace_back(v, last);
        }
    }
    const auto take = [&](const InputSpec* in, const std::vector<std::pair<std::size_t, std::size_t>>& found) {
        if (!in || found.empty() || placed_.contains(std::string_view(in->symbol))) return;
        // Two changes of one kind: which one is meant is unsaid, and
        // neither goes to an input by its words alone.
        if (found.size() > 1) {
            for (const auto& [v, last] : found) {
                used_[v] = true;
                ++reading_.unread;
            }
            return;
        }
        const auto [v, last] = found.front();
        place(in->symbol, InputValue::number(T_[v].value));
        for (std::size_t k = v; k <= last && k < n; ++k) used_[k] = true;
    };
    // A capability that takes the process gain instead gets the output's
    // change over the step's, when each is written once.
    if (gain) {
        if (steps.size() != 1 || outputs.size() != 1 || T_[steps[0].first].value == 0.0) return;
        place(gain->symbol, InputValue::number(T_[outputs[0].first].value / T_[steps[0].first].value));
        for (const auto& [v, last] : {steps[0], outputs[0]})
            for (std::size_t k = v; k <= last && k < n; ++k) used_[k] = true;
        if (ended_verb) used_[*ended_verb] = true;
        return;
    }
    take(du, steps);
    take(dy, outputs);
    if (ended_verb && dy && placed_.contains(std::string_view(dy->symbol))) used_[*ended_verb] = true;
}

// ---- A dead time seen on the recorder: "one minute later the temperature
// started rising" ----

// After a step the output stays put for the dead time: a time followed by
// "later" in a clause that says the output started or began to move ("one
// minute later the temperature started rising", "2 s later it began to
// rise") goes to the capability's dead time. A time that says when
// something else happened ("5 s later it peaked") is none.
void CapabilityReader::delay_before_rise() {
    const InputSpec* delay = delay_input();
    if (!delay || !time_input(*delay)) return;
    const std::size_t n = T_.size();
    const auto moves = [](std::string_view w) {
        return w.starts_with("ris") || w.starts_with("mov") || w.starts_with("respond") || w.starts_with("react") ||
               w.starts_with("climb") || w.starts_with("increas");
    };
    std::optional<std::size_t> found;
    std::size_t started_from = n, moved = n;  // the words of the start, read with the time
    for (std::size_t v = 0; v + 2 < n; ++v) {
        if (T_[v].kind != TokenKind::number || used_[v]) continue;
        const std::optional<UnitAfter> u = stated_unit_after(T_, v);
        if (!u || u->unit.dim.exps[kDimTime] != Exponent{1, 1} || !time_alone(u->unit.dim)) continue;
        const std::size_t later = v + 1 + u->count;
        if (later >= n || T_[later].lower != "later") continue;
        std::size_t start = n, motion = n;
        for (std::size_t k = later + 1; k + 1 < n && k <= later + 6 && motion == n; ++k) {
            if (is_sentence_end(T_[k]) || T_[k].text == "," || T_[k].text == ";") break;
            const std::string_view w = T_[k].lower;
            if (w != "started" && w != "start" && w != "starts" && w != "began" && w != "begins") continue;
            std::size_t m = k + 1;
            if (T_[m].lower == "to" && m + 1 < n) ++m;
            if (moves(T_[m].lower)) start = k, motion = m;
        }
        if (motion == n) continue;
        if (found) return;  // two such times: which one is the dead time is unsaid
        found = v;
        started_from = start;
        moved = motion;
    }
    if (!found) return;
    StatedNumber s;
    s.position = *found;
    s.unit = stated_unit_after(T_, *found);
    place(delay->symbol, stated_value(s, *delay));
    for (std::size_t k = *found; k <= *found + 1 + s.unit->count && k < n; ++k) used_[k] = true;
    for (std::size_t k = started_from; k <= moved && k < n; ++k) used_[k] = true;
}

// ---- An overshoot in the signal's own unit: "a setpoint step of 4 degC
// ... overshooting by 1.2 degC" ----

// An overshoot read off a recorder is an amount of the signal; over the
// size of the step, in the same unit, it is the fraction the overshoot
// input takes (1.2 degC of a 4 degC step is 0.3). Both must be written
// once each and in one unit; an overshoot in percent is left to the other
// rules, and so is one without a step of its unit beside it.
void CapabilityReader::overshoot_of_step() {
    const InputSpec* os = input_meaning_starting("overshoot");
    if (!os || kind_dimension(*os)) return;
    const std::size_t n = T_.size();
    const auto amount = [&](std::size_t v) -> std::optional<UnitAfter> {
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) ||
            T_[v].value <= 0.0 || percent_after(v))
            return std::nullopt;
        std::optional<UnitAfter> u = stated_unit_after(T_, v);
        if (!u || zero_dimension(u->unit.dim) || u->unit.dim.exps[kDimTime] == Exponent{1, 1}) return std::nullopt;
        return u;
    };
    std::optional<std::size_t> over;
    bool twice = false;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::string_view w = T_[k].lower;
        if (w.starts_with("overshoot") || w == "overshot") {
            std::size_t v = k + 1;
            if (v < n && T_[v].lower == "by") ++v;
            if (amount(v)) {
                twice = twice || (over && *over != v);
                over = v;
            }
        }
    }
    // "a step of 4 degC", "a 200 rpm step", "stepped the setpoint by 200 rpm".
    const std::vector<std::pair<std::size_t, std::size_t>> steps = step_sizes([&](std::size_t v) -> std::size_t {
        if (over && v == *over) return 0;
        const std::optional<UnitAfter> u = amount(v);
        return u && T_[v].text[0] != '+' && T_[v].text[0] != '-' ? u->count : 0;
    });
    if (steps.size() > 1) twice = true;
    const std::optional<std::size_t> step = steps.empty() ? std::nullopt : std::optional(steps.front().first);
    if (!over || !step || twice || placed_.contains(std::string_view(os->symbol))) return;
    const std::optional<UnitAfter> over_unit = amount(*over), step_unit = amount(*step);
    if (over_unit->text != step_unit->text) return;
    const double fraction = T_[*over].value / T_[*step].value;
    if (!(fraction > 0.0 && fraction < 1.0)) return;
    place(os->symbol, InputValue::number(fraction));
    for (std::size_t k = *over; k <= *over + over_unit->count; ++k) used_[k] = true;
    for (std::size_t k = *step; k <= *step + step_unit->count; ++k) used_[k] = true;
}

// ---- A process gain in the units a test is read in: "2.5 degC per % of
// fuel", "K = 2.4 °C/%", "12 rad/s per volt" ----

// A number in a signal's unit per a unit of the input moved is the gain of
// the process from that input: the output's change for one unit of input,
// as a bump test reads it off the recorder. It goes as written to the
// capability's process or DC gain, an input of no unit. A rate per time
// ("2 degC per minute", "5 % per s") is a slope, and a time per unit is no
// signal's level: both are left to the other rules, and so are two such
// gains, of which the words do not say which one the model is.
void CapabilityReader::gains_per_input_unit() {
    const std::size_t n = T_.size();
    controller_gain_per_unit();
    const InputSpec* gain = input_meaning_starting("process gain");
    if (!gain) gain = input_meaning_starting("steady-state (dc) gain");
    if (!gain) gain = input_meaning_starting("dc gain");
    if (!gain) gain = input_meaning_starting("plant dc gain");
    if (!gain) gain = input_meaning_starting("plant gain");
    if (!gain || kind_dimension(*gain) || unit_of(*gain)) return;
    // The tokens of the input's unit after the "per" or "/" at `k`: "%",
    // "percent", or after "per" a unit that is no time ("per volt" holds
    // seconds among its base units, "per minute" is a rate).
    const auto input_unit = [&](std::size_t k) -> std::size_t {
        if (k + 1 >= n || (T_[k].lower != "per" && T_[k].text != "/")) return 0;
        if (T_[k + 1].text == "%" || T_[k + 1].lower == "percent") return 1;
        if (T_[k].lower != "per") return 0;
        const std::optional<UnitAfter> u = stated_unit_after(T_, k);
        if (!u || zero_dimension(u->unit.dim) || time_alone(u->unit.dim)) return 0;
        return u->count;
    };
    std::size_t found = n, last = n;
    for (std::size_t v = 0; v + 2 < n; ++v) {
        if (T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value)) continue;
        std::size_t per = v + 2;
        if (!percent_after(v)) {
            std::optional<UnitAfter> u = stated_unit_after(T_, v);
            // "2 degC per volt", "12 rad/s per volt" read on as one unit:
            // the signal's unit ends at its last "per".
            for (std::size_t k = u ? v + u->count : v; u && k > v + 1; --k)
                if (T_[k].lower == "per") {
                    u = stated_unit_after(T_.first(k), v);
                    break;
                }
            if (!u || zero_dimension(u->unit.dim) || time_alone(u->unit.dim)) continue;
            per = v + 1 + u->count;
        }
        const std::size_t count = input_unit(per);
        if (!count) continue;
        if (found != n) return;
        found = v;
        last = per + count;
    }
    if (found == n || placed_.contains(std::string_view(gain->symbol))) return;
    place(gain->symbol, InputValue::number(T_[found].value));
    for (std::size_t k = found; k <= last && k < n; ++k) used_[k] = true;
}

// A controller's gain in percent of its output per unit of the measured
// signal ("a P-only controller of gain 2.6 %/degC", "Kc = 1.5 % per kPa")
// is read as written, no fraction: its product with a process gain in that
// unit per percent is the loop gain. A percent per time ("5 %/s") is a
// rate, and two such gains leave the controller's unread.
void CapabilityReader::controller_gain_per_unit() {
    const InputSpec* gain = input_meaning_starting("proportional gain");
    if (!gain || kind_dimension(*gain) || unit_of(*gain)) return;
    const std::size_t n = T_.size();
    std::size_t found = n, last = n;
    for (std::size_t v = 0; v + 3 < n; ++v) {
        if (T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) || !percent_after(v)) continue;
        const std::size_t per = v + 2;
        if (T_[per].lower != "per" && T_[per].text != "/") continue;
        const std::optional<UnitAfter> u = stated_unit_after(T_, per);
        if (!u || zero_dimension(u->unit.dim) || time_alone(u->unit.dim)) continue;
        if (found != n) return;
        found = v;
        last = per + u->count;
    }
    if (found == n) return;
    place(gain->symbol, InputValue::number(T_[found].value));
    for (std::size_t k = found; k <= last && k < n; ++k) used_[k] = true;
}

// The moment asked as a multiple of the time constant ("output at t = 2
// tau", "after three time constants") is that many time constants, once
// the time constant is given; without it the moment is unread.
void CapabilityReader::time_constant_moments() {
    const InputSpec* t = nullptr;
    const InputSpec* tau = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_number_type(in)) continue;
        if (in.symbol == "t") t = &in;
        if (lower_case_starts_with(in.meaning, "time constant")) tau = &in;
    }
    if (!t || !tau || placed_.contains(std::string_view(t->symbol))) return;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const auto multiple = time_constant_multiple(T_, k);
        if (!multiple) continue;
        const auto given = placed_.find(std::string_view(tau->symbol));
        const double* value = given == placed_.end() ? nullptr : given->second.as_float();
        if (!value) {
            ++reading_.unread;
            return;
        }
        place(t->symbol, InputValue::number(kept_decimal(multiple->first * *value)));
        for (std::size_t j = k; j <= multiple->second; ++j) used_[j] = true;
        return;
    }
}

// ---- The controller gain at which a loop cycled: "raised the gain until it
// cycled steadily; that happened at Kc = 2.8" ----

// The controller gain at which the loop was seen to cycle is the ultimate
// gain: written by its name ("until it cycled steadily ... at Kc = 2.8",
// "hunting at Kc = 6") or in words ("oscillated steadily at a controller
// gain of 3.2", "when the P-only gain was at 3.6", "at a gain of 5"). A
// gain of the process or plant is no controller's, the ultimate gain
// named by itself keeps its value, and two such gains leave it unread:
// which one cycled is unsaid.
void CapabilityReader::gain_at_cycling() {
    const InputSpec* ultimate = input_meaning_starting("ultimate gain");
    if (!ultimate || placed_.contains(std::string_view(ultimate->symbol))) return;
    const auto cycled = [](const Token& t) {
        return t.lower.starts_with("cycl") || t.lower.starts_with("oscillat") || t.lower.starts_with("hunt");
    };
    if (std::none_of(T_.begin(), T_.end(), cycled)) return;
    const auto name_of = [](const Token& t) {
        const std::string key = symbol_key(t.text);
        return key == "kc" || key == "kp";
    };
    if (std::any_of(T_.begin(), T_.end(), [](const Token& t) { return symbol_key(t.text) == "ku"; })) return;
    const std::size_t n = T_.size();
    const auto value_at = [&](std::size_t v) {
        return v < n && T_[v].kind == TokenKind::number && !used_[v] && std::isfinite(T_[v].value) &&
               T_[v].value > 0.0 && !stated_unit_after(T_, v) && !percent_after(v);
    };
    // The tokens from the gain's name to its number, or 0.
    const auto gain_in_words = [&](std::size_t k) -> std::size_t {
        if (T_[k].lower != "gain" || k == 0) return 0;
        const std::string_view before = T_[k - 1].lower;
        if (process_gain_word(before) || before == "open-loop" || before == "loop" || before == "ultimate" ||
            before == "critical")
            return 0;
        // "gain of 3.2", "gain was at 3.6", "gain at 5", "gain was 5".
        std::size_t v = k + 1;
        if (v < n && T_[v].lower == "was") ++v;
        if (v < n && (T_[v].lower == "of" || T_[v].lower == "at")) ++v;
        return v > k + 1 && value_at(v) ? v - k : 0;
    };
    std::size_t found = n, length = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (T_[k].kind != TokenKind::word) continue;
        std::size_t span = 0;
        // A plain "K" is the gain the loop cycled at only right after "at"
        // ("oscillates at K = 6"): elsewhere it may be the process gain.
        const bool plain_at = symbol_key(T_[k].text) == "k" && k > 0 && T_[k - 1].lower == "at";
        if ((name_of(T_[k]) || plain_at) && k + 2 < n && T_[k + 1].text == "=" && value_at(k + 2))
            span = 2;
        else
            span = gain_in_words(k);
        if (!span) continue;
        if (found != n) return;  // two controller gains: which one cycled is unsaid
        found = k;
        length = span;
    }
    if (found == n) return;
    place(ultimate->symbol, InputValue::number(T_[found + length].value));
    for (std::size_t k = found; k <= found + length; ++k) used_[k] = true;
}

// ---- A reaction curve read by its tangent: "the tangent cuts the time
// axis at 1.2 s and the final-value line at 7.2 s" ----

// The steepest tangent of a reaction curve meets the time axis at the
// apparent dead time and the final-value line one apparent time constant
// later: the first time is L, the second less the first is T. Both times
// must be written after their lines and the second must come later; a
// question that writes only one of them leaves both to the other rules.
void CapabilityReader::tangent_times() {
    const InputSpec* dead = input_meaning_starting("apparent dead time");
    const InputSpec* lag = input_meaning_starting("apparent time constant");
    if (!dead || !lag) return;
    if (std::none_of(T_.begin(), T_.end(), [](const Token& t) { return t.lower.starts_with("tangent"); })) return;
    const std::size_t n = T_.size();
    // The time written after the line named at `k`: "axis at 1.2 s",
    // "final-value line at t = 7.2 s".
    const auto time_after = [&](std::size_t k) -> std::optional<std::size_t> {
        for (std::size_t j = k + 1; j < n && j <= k + 4; ++j) {
            if (T_[j].kind == TokenKind::number) return std::nullopt;
            if (T_[j].lower != "at") continue;
            std::size_t v = j + 1;
            if (v + 1 < n && T_[v].lower == "t" && T_[v + 1].text == "=") v += 2;
            if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value))
                return std::nullopt;
            const std::optional<UnitAfter> u = stated_unit_after(T_, v);
            if (!u || !time_alone(u->unit.dim)) return std::nullopt;
            return v;
        }
        return std::nullopt;
    };
    std::optional<std::size_t> axis, final_line;
    std::size_t axis_words = 0, final_words = 0;  // where each line's words start
    for (std::size_t k = 1; k < n; ++k) {
        if (T_[k].lower == "axis" && T_[k - 1].lower == "time" && !axis) {
            axis = time_after(k);
            axis_words = k - 1;
        }
        if ((T_[k].lower == "final" || T_[k].lower == "final-value") && !final_line) {
            final_line = time_after(k);
            final_words = k;
        }
    }
    if (!axis || !final_line || *axis == *final_line) return;
    const auto seconds = [&](std::size_t v) {
        StatedNumber s;
        s.position = v;
        s.unit = stated_unit_after(T_, v);
        const InputValue value = stated_value(s, *dead);
        const double* x = value.as_float();
        return x ? *x : std::nan("");
    };
    const double l = seconds(*axis), reached = seconds(*final_line);
    if (!std::isfinite(l) || !std::isfinite(reached) || !(l > 0.0) || !(reached > l)) return;
    place(dead->symbol, InputValue::number(l));
    place(lag->symbol, InputValue::number(reached - l));
    // The lines' words say where the times were read, not what is asked.
    for (const auto& [from, v] : {std::pair{axis_words, *axis}, std::pair{final_words, *final_line}})
        for (std::size_t k = from; k <= v + stated_unit_after(T_, v)->count && k < n; ++k) used_[k] = true;
}

// The positions of the numbers written in the asked range before its
// last asked word.
std::vector<std::size_t> CapabilityReader::numbers_in_asked_phrase() const {
    std::vector<std::size_t> out;
    const auto [asked_from, to] = asked_range(T_);
    // The verb after the request word opens the phrase, ends none: "what is
    // the exact 2 % settling time".
    std::size_t from = asked_from;
    while (from < to && from < T_.size() && T_[from].kind == TokenKind::word &&
           (T_[from].lower == "is" || T_[from].lower == "are" || T_[from].lower == "was" || T_[from].lower == "were" ||
            T_[from].lower == "will" || T_[from].lower == "would"))
        ++from;
    std::size_t last_word = from;
    for (std::size_t k = from; k < to && k < T_.size(); ++k) {
        if (T_[k].kind == TokenKind::word && is_connector_word(T_[k].lower)) break;
        if (T_[k].kind == TokenKind::word) last_word = k;
    }
    for (std::size_t k = from; k < last_word; ++k)
        if (T_[k].kind == TokenKind::number) out.push_back(k);
    // A percentage right after the asked words, or in brackets there,
    // qualifies them too: "settling time 2%", "Ts (2%)".
    std::size_t after = last_word + 1;
    if (after < T_.size() && T_[after].text == "(") ++after;
    if (last_word >= from && after + 1 < T_.size() && T_[after].kind == TokenKind::number && T_[after + 1].text == "%")
        out.push_back(after);
    return out;
}

// The argument of a response written as a function of time, "y(2)",
// "x(1.5)": the time t of a capability that takes it, placed here;
// false for any other number.
bool CapabilityReader::response_argument(std::size_t p) {
    if (p < 2 || p + 1 >= T_.size() || T_[p - 1].space_before || T_[p - 2].kind != TokenKind::word) return false;
    const std::string& name = T_[p - 2].lower;
    if (name != "y" && name != "x" && name != "c") return false;
    if (T_[p - 1].text != "(" || T_[p + 1].text != ")" || !std::isfinite(T_[p].value)) return false;
    const auto input =
        std::find_if(proc_.inputs.begin(), proc_.inputs.end(), [](const InputSpec& in) { return in.symbol == "t"; });
    if (input == proc_.inputs.end() || placed_.contains(std::string_view(input->symbol)) || !is_number_type(*input))
        return false;
    used_[p] = true;
    place(input->symbol, InputValue::number(T_[p].value));
    return true;
}

// A number written as the argument of a name, "G(0)" or "y(1)":
// notation, not a value.
bool CapabilityReader::function_notation(std::size_t p) const {
    return p >= 2 && p + 1 < T_.size() && T_[p - 1].text == "(" && !T_[p - 1].space_before &&
           T_[p - 2].kind == TokenKind::word && T_[p + 1].text == ")";
}

// A number the capability's name or results write with the same
// neighbour ("encirclements of -1", "10-90 % rise time"): part of the
// wording, not a value.
bool CapabilityReader::wording_number(std::size_t p) {
    // An input's meaning names its variant the same way ("2 % settling
    // time in seconds"): "a 2 % settling time of 2.5 s" gives the time, and
    // the 2 % with the word after it is its name.
    for (const auto& meaning : words().input_meaning_tokens) {
        const std::vector<Token>& text = *meaning;
        for (std::size_t k = 0; k + 2 < text.size(); ++k)
            if (text[k].kind == TokenKind::number && text[k].text == T_[p].text && text[k + 1].text == "%" &&
                p + 2 < T_.size() && T_[p + 1].text == "%" && text[k + 2].kind == TokenKind::word &&
                normalize_word(text[k + 2].lower) == normalize_word(T_[p + 2].lower))
                return true;
    }
    for (const auto& wording : words().wording_tokens) {
        const std::vector<Token>& text = *wording;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k].kind != TokenKind::number || text[k].text != T_[p].text) continue;
            const bool before = k > 0 && p > 0 && text[k - 1].lower == T_[p - 1].lower;
            // "percent" is the "%" the texts write ("within 2 percent" of
            // "2 % settling time").
            const auto percent = [](const Token& t) { return t.text == "%" || t.lower == "percent"; };
            const bool after = k + 1 < text.size() && p + 1 < T_.size() &&
                               (text[k + 1].lower == T_[p + 1].lower || (percent(text[k + 1]) && percent(T_[p + 1])));
            if (before || after) return true;
            // The pair of numbers of a name written with a blank, a dash
            // or "to" between them alike: "10 90 rise time", "10-90 %",
            // "(10 to 90 %)".
            const auto between = [](const Token& t) { return t.text == "-" || t.lower == "to"; };
            const auto number_after = [&](const auto& tokens, std::size_t at) -> const Token* {
                std::size_t q = at + 1;
                if (q < tokens.size() && between(tokens[q])) ++q;
                return q < tokens.size() && tokens[q].kind == TokenKind::number ? &tokens[q] : nullptr;
            };
            const auto number_before = [&](const auto& tokens, std::size_t at) -> const Token* {
                std::size_t q = at;
                if (q > 0 && between(tokens[q - 1])) --q;
                return q > 0 && tokens[q - 1].kind == TokenKind::number ? &tokens[q - 1] : nullptr;
            };
            const Token* mine = number_after(text, k);
            const Token* theirs = number_after(T_, p);
            if (mine && theirs && remove_char(mine->text, '-') == remove_char(theirs->text, '-')) return true;
            mine = number_before(text, k);
            theirs = number_before(T_, p);
            if (mine && theirs && remove_char(mine->text, '-') == remove_char(theirs->text, '-')) return true;
        }
    }
    return false;
}

// A settling band written beside the values ("Ts = 0.8 s (2%)", "a 2 %
// band", "settling time (2 percent criterion)") for a capability that takes
// no band but whose texts fix the same one, and only that one ("2 %
// settling time in seconds"): it agrees with the capability and is read.
// Another band ("(5%)") stays a value no input takes, and so blocks the
// answer.
bool CapabilityReader::settling_band_said(std::size_t p) {
    const std::size_t n = T_.size();
    if (p + 1 >= n || !(T_[p + 1].text == "%" || T_[p + 1].lower == "percent")) return false;
    const bool bracketed = p > 0 && T_[p - 1].text == "(" && p + 2 < n && T_[p + 2].text == ")";
    const auto band_word = [](std::string_view w) {
        return w == "band" || w == "criterion" || w == "tolerance" || w == "settling" || w == "ts";
    };
    const bool named = p + 2 < n && band_word(T_[p + 2].lower);
    if (!bracketed && !named) return false;
    if (std::none_of(pieces().begin(), pieces().end(),
                     [](const std::string& w) { return w.starts_with("settl") || w == "ts"; }))
        return false;
    for (const InputSpec& in : proc_.inputs) {
        const std::vector<std::string>& words = words_of(in.meaning);
        if (std::find(words.begin(), words.end(), "band") != words.end()) return false;
    }
    // The bands the capability's settling texts write; two of them ("2 %
    // settling time", "5 % settling time") are told apart by the band, which
    // is then left to say which result is asked.
    std::vector<double> bands;
    const auto add_bands = [&](const std::string& meaning) {
        const std::vector<std::string>& words = words_of(meaning);
        if (std::find(words.begin(), words.end(), "settling") == words.end()) return;
        const auto meaning_tokens = text_tokens(meaning);
        const std::vector<Token>& tokens = *meaning_tokens;
        for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
            if (tokens[k].kind == TokenKind::number && tokens[k + 1].text == "%" &&
                std::find(bands.begin(), bands.end(), tokens[k].value) == bands.end())
                bands.push_back(tokens[k].value);
    };
    for (const InputSpec& in : proc_.inputs) add_bands(in.meaning);
    for (const OutputSpec& out : proc_.outputs) add_bands(out.meaning);
    if (bands.size() != 1 || bands[0] != T_[p].value) return false;
    used_[p] = used_[p + 1] = true;
    if (bracketed) used_[p - 1] = used_[p + 2] = true;
    if (named) used_[p + 2] = true;
    return true;
}

// The words of the phrase a number ends: back from it up to the second
// stop word ("a final speed ratio of 0.5" gives ratio, speed, final;
// "phase of a first-order lag at 1 rad/s" gives lag, first, order).
std::vector<ContextWord> CapabilityReader::phrase_before(std::size_t p) const {
    std::vector<ContextWord> out;
    std::size_t stops = 0;
    for (std::size_t k = p; k-- > 0;) {
        const Token& t = T_[k];
        if (t.kind == TokenKind::number || t.kind == TokenKind::list || is_symbol(t, ".?!;,")) break;
        // A colon before the value's name ends its clause: the words before
        // it are a heading ("FOPDT: gain 2.5").
        if (is_symbol(t, ":") && !out.empty()) break;
        if (t.kind != TokenKind::word) continue;
        // What is evaluated "at" a value, or the words before the
        // clause of the value, are no name of the value ("the settling
        // time with a 5% band").
        if (t.lower == "and" || t.lower == "at" || opens_clause(t) || (is_stop_word(t.lower) && ++stops == 2)) break;
        if (is_stop_word(t.lower)) continue;
        // "equal to" and "equals" join a name to its value ("natural
        // frequency equal to 5 rad/s"): no word of the name.
        if ((t.lower == "equal" && k + 1 < T_.size() && T_[k + 1].lower == "to") || t.lower == "equals") continue;
        // "the new gain crossover of 9 rad/s": the gain names which
        // crossover, a frequency, and no gain.
        if (t.lower == "gain" && k + 1 < T_.size() && T_[k + 1].lower == "crossover") continue;
        for (std::string_view piece : split_text(t.lower, '-')) {
            const std::string w = normalize_word(remove_char(piece, '\''));
            if (!w.empty() && !is_stop_word(w)) out.push_back({w, 1.0f});
        }
    }
    return out;
}

// The unit written after a number suits an input: of the input's own
// dimension, or none or dimensionless for a dimensionless input, or a
// level of the signal a pure number is a value of.
bool CapabilityReader::unit_fits(const InputSpec& in, const std::optional<UnitAfter>& u) {
    return unit_tells(in, u) || (u && level_units(in, *u));
}

bool CapabilityReader::unit_tells(const InputSpec& in, const std::optional<UnitAfter>& u) {
    if (const auto dim = kind_dimension(in)) return u && u->unit.dim == *dim;
    if (!u || zero_dimension(u->unit.dim) || gain_units(in, *u)) return true;
    const InputSpec& source = unit_source(in);
    if (!unit_of(source) && level_change_units(in, *u)) return true;
    if (!unit_of(source) && estimate_units(in, *u)) return true;
    if (amplitude_units(in, *u)) return true;
    return unit_of(source) && convert_stated_unit(1.0, u->text, source, model_.kinds).ok();
}

// "the outlet temperature rose 8 degC", "pressure went up 25 kPa": a
// signal's change (a step size, an output change) without a unit of its own
// is written in the signal's unit, which a level takes; a unit of time
// alone is a time or a rate ("sampled at 4 Hz", "2 rad/s"), no level,
// while a pressure or a flow is one though time is in it, and a unit of one
// letter is too often a symbol of the question ("sin(2t)" is no 2 tonnes).
// Only a change a fit is made from, a required one, takes it: a step size
// that defaults to a unit step is no measured move ("a dial that moves in
// steps of 25 °C" gives a step response nothing).
bool CapabilityReader::level_change_units(const InputSpec& in, const UnitAfter& u) {
    if (!is_number_type(in) || !in.required || !signal_change(in)) return false;
    return !zero_dimension(dimension_besides_time(u.unit.dim)) && char_count(trim_unicode_space(u.text)) > 1;
}

// "estimate 20 °C with variance 0.5 °C², new reading 20.9 °C": a filter
// step on one measured signal writes its levels in the signal's unit and
// its variances in that unit squared. Where every input of the capability
// is a pure number, an estimate or a measurement takes a level in the one
// unit the question writes its values in, and a variance that unit
// squared. Values in two units, or a time among them, are no such signal.
bool CapabilityReader::estimate_units(const InputSpec& in, const UnitAfter& u) {
    if (!is_number_type(in)) return false;
    for (const InputSpec& other : proc_.inputs)
        if (is_number_type(other) && (kind_dimension(other) || unit_of(other))) return false;
    const std::string meaning = lower_case(in.meaning);
    const bool variance = meaning.find("variance") != std::string::npos;
    if (!variance && meaning.find("estimate") == std::string::npos && meaning.find("measurement") == std::string::npos)
        return false;
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(T_);
    const std::optional<Dimension> level =
        facts ? (facts->estimate_level ? *facts->estimate_level : *(facts->estimate_level = estimate_level(T_)))
              : estimate_level(T_);
    if (!level) return false;
    // Where only variances carry units ("process noise 1 cm², sensor noise
    // 4 cm²") the least unit written is itself a square: it is theirs, when
    // every value is written in it (1 cm² and 4 mm² are no pair of numbers).
    if (variance && u.unit.dim == *level && square_dimension(*level)) return one_unit_written(u.text);
    return u.unit.dim == (variance ? squared_dimension(*level) : *level);
}

// Every number with a unit after it has this one.
bool CapabilityReader::one_unit_written(std::string_view text) const {
    for (std::size_t v = 0; v < T_.size(); ++v) {
        if (T_[v].kind != TokenKind::number) continue;
        const std::optional<UnitAfter> w = stated_unit_after(T_, v);
        if (w && !zero_dimension(w->unit.dim) && w->text != text) return false;
    }
    return true;
}

// "a first peak of 12 mm and 3 mm four cycles later": the amplitudes of
// one oscillation are compared with each other, so a pure-number amplitude
// takes them in the one unit the question writes them all in, when two or
// more are written in it (one amplitude in mm has nothing to be compared
// with). A unit with time in it is no amplitude, and a unit of one letter
// is too often a symbol of the question.
bool CapabilityReader::amplitude_units(const InputSpec& in, const UnitAfter& u) {
    if (!is_number_type(in) || unit_of(in) || kind_dimension(in)) return false;
    const std::vector<std::string>& meaning = words_of(in.meaning);
    if (std::find(meaning.begin(), meaning.end(), "amplitude") == meaning.end()) return false;
    if (u.unit.dim.exps[kDimTime] != Exponent{} || char_count(trim_unicode_space(u.text)) < 2) return false;
    if (!one_unit_written(u.text)) return false;
    std::size_t written = 0;
    for (std::size_t v = 0; v < T_.size(); ++v) {
        if (T_[v].kind != TokenKind::number) continue;
        const std::optional<UnitAfter> w = stated_unit_after(T_, v);
        if (w && !zero_dimension(w->unit.dim)) ++written;
    }
    return written >= 2;
}

// "a peak value of 3.1 V", "a final value of 2.6 V": a value the measured
// signal takes is written in the signal's own unit, which an input of no
// unit takes as it is. (Amplitudes, the size of a step and a change have
// their own rules: one amplitude has nothing to be compared with, and
// steps in the plural are a grain, no step put in.) The unit tells the value
// is a level, not which level: only the value's words place it. A unit of
// time or of a rate alone is no level, and levels of one dimension written
// in two units ("3100 mV" beside "2.6 V") are not taken as written.
bool CapabilityReader::level_units(const InputSpec& in, const UnitAfter& u) {
    Dimension besides_time = u.unit.dim;
    besides_time.exps[kDimTime] = Exponent{};
    if (zero_dimension(besides_time) || !is_number_type(in) || kind_dimension(in)) return false;
    const std::string_view meaning = in.meaning;
    if (meaning.find("value") == std::string_view::npos || meaning.find("amplitude") != std::string_view::npos ||
        unit_of(in))
        return false;
    for (std::size_t v = 0; v < T_.size(); ++v) {
        if (T_[v].kind != TokenKind::number) continue;
        const std::optional<UnitAfter> w = stated_unit_after(T_, v);
        if (w && w->unit.dim == u.unit.dim && w->text != u.text) return false;
    }
    return true;
}

// An input that is the change of a signal: a step size or an output change.
bool CapabilityReader::signal_change(const InputSpec& in) const {
    const std::string meaning = lower_case(in.meaning);
    return meaning.find("step size") != std::string::npos || meaning.find("output change") != std::string::npos;
}

// "a gain of 2.5 degC/%", "K = 0.8 mm/V": a plant's gain written in its
// output's unit per its input's is the pure number the gain is. A unit per
// time ("2 rad/s") is a rate, and a unit another input takes ("200 N/m" by
// a stiffness) is that input's: neither is read as a gain.
bool CapabilityReader::gain_units(const InputSpec& in, const UnitAfter& u) {
    if (!is_number_type(in) || unit_of(in)) return false;
    const std::vector<std::string>& meaning = words_of(in.meaning);
    if (std::find(meaning.begin(), meaning.end(), "gain") == meaning.end()) return false;
    for (std::string_view controller : {"proportional", "integral", "derivative", "ultimate", "feedback", "loop"})
        if (std::find(meaning.begin(), meaning.end(), controller) != meaning.end()) return false;
    const std::size_t slash = u.text.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= u.text.size()) return false;
    const std::optional<WrittenUnit> over = read_written_unit(trim_unicode_space(u.text.substr(0, slash)));
    const std::optional<WrittenUnit> under = read_written_unit(trim_unicode_space(u.text.substr(slash + 1)));
    if (!over || !under) return false;
    // A time per unit ("5 s/m^2" of a tank's outflow resistance, "2 min/%")
    // is no signal's level over another's.
    if (time_alone(over->unit.dim)) return false;
    Dimension time_only = under->unit.dim;
    time_only.exps[kDimTime] = Exponent{};
    if (zero_dimension(time_only) && under->unit.dim.exps[kDimTime] != Exponent{}) return false;
    const std::optional<UnitAfter> stated = u;
    return std::none_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& other) {
        return &other != &in && is_number_type(other) && !kind_dimension(other) && unit_of(other) &&
               unit_fits(other, stated);
    });
}

// The input whose unit an input takes: its own, or for an input without
// one whose default is another input ("desired closed-loop time constant
// (default theta)"), that input's.
const InputSpec& CapabilityReader::unit_source(const InputSpec& in) {
    if (kind_dimension(in) || unit_of(in)) return in;
    const auto meaning_tokens = text_tokens(in.meaning);
    const std::vector<Token>& tokens = *meaning_tokens;
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].lower != "default") continue;
        for (const InputSpec& other : proc_.inputs)
            if (&other != &in && is_number_type(other) && other.symbol == tokens[k + 1].text && unit_of(other))
                return other;
    }
    return in;
}

// The unit of an input named by its meaning, made once per reading.
const std::optional<InputUnit>& CapabilityReader::unit_of(const InputSpec& in) {
    auto [it, fresh] = input_units_.try_emplace(&in);
    if (fresh) it->second = input_unit(in, model_.kinds);
    return it->second;
}

// The one number no words place may still go to the one required input
// left when that input is a plain value ("the value 5") and no output's
// words stand around the number.
bool CapabilityReader::lone_number_fits(const StatedNumber& s, const InputSpec& in) {
    const double x = T_[s.position].value;
    if (!std::isfinite(x) || kind_dimension(in)) return false;
    if (in.type == "integer" && !integral(x)) return false;
    if (s.unit && !zero_dimension(s.unit->unit.dim)) return false;
    if (s.percent && time_input(in)) return false;
    if (level_misfits(s.percent, s.decibels, in)) return false;
    for (const std::string& w : words_of(in.meaning))
        if (!is_list_noun(w) && char_count(w) != 1) return false;
    for (const OutputSpec& out : proc_.outputs)
        if (context_score(s.context, word_set(words_of(out.meaning)), index_.idf) > 0.0f) return false;
    return true;
}

InputValue CapabilityReader::stated_value(const StatedNumber& s, const InputSpec& in) {
    const Token& t = T_[s.position];
    if (kind_dimension(in)) return InputValue::text(t.text + " " + (s.unit ? s.unit->text : std::string()));
    if (s.unit && !zero_dimension(s.unit->unit.dim)) {
        if (auto converted = convert_stated_unit(t.value, s.unit->text, unit_source(in), model_.kinds); converted.ok())
            return InputValue::number(converted.value().value);
        if (auto period = period_of_rate(t.value, s.unit->text, in, model_.kinds)) return InputValue::number(*period);
        if (auto rate = rate_of_period(t.value, s.unit->text, in, model_.kinds)) return InputValue::number(*rate);
    }
    // A percent is a fraction, except where the meaning counts in percent
    // and for a signal's change: a step size or an output change in
    // percent is its number of percent, the unit a process gain is written
    // per ("a 5 % valve step moved the level 8 %" is 5 and 8, a gain of 1.6).
    const std::string meaning = lower_case(in.meaning);
    if (s.percent && meaning.find("percent") == std::string::npos && !signal_change(in))
        return InputValue::number(t.value / 100.0);
    if (in.type == "integer") return InputValue::integer(saturating_int(t.value));
    return InputValue::number(t.value);
}

// "the phase at a period of 2 s", "a sinusoid with a 0.5 s period": a
// time its own words call a period is the rate of one cycle in that time,
// for an input that takes a rate, in a capability that takes no period of
// its own (a sampling period is no frequency).
bool CapabilityReader::period_for_rate(const StatedNumber& s, const InputSpec& in) {
    if (!s.unit || !time_alone(s.unit->unit.dim) || kind_dimension(in)) return false;
    const bool said = std::any_of(s.context.begin(), s.context.end(), [](const ContextWord& w) {
        return (w.weight == 1.0f || w.weight == 0.8f || w.weight == 1.5f) && w.text == "period";
    });
    if (!said) return false;
    for (const InputSpec& other : proc_.inputs)
        if (words_of_input(other).contains(std::string_view("period"))) return false;
    // The period of the frequency the input names: "a natural period" for
    // a natural frequency, while the period of an oscillation, of the
    // damped response or of the sampling is another one's.
    const WordSet& own = words_of_input(in);
    const std::vector<ContextWord> name = phrase_before(s.position);
    static constexpr std::array<std::string_view, 6> kOthers = {"oscillat", "damped",  "sampl",
                                                                "ultimate", "cycling", "resonan"};
    for (const ContextWord& w : name)
        for (std::string_view other : kOthers)
            if (w.text.starts_with(other) && !own.contains(std::string_view(w.text))) return false;
    const auto own_phrase = text_phrase(in.meaning);
    for (const std::string& head : own_phrase->head)
        for (std::string_view piece : split_text(head, '-')) {
            const std::string w = normalize_word(piece);
            if (w == "frequency" || w == "angular" || w.empty()) continue;
            if (std::none_of(name.begin(), name.end(), [&](const ContextWord& c) { return c.text == w; })) return false;
        }
    return rate_of_period(T_[s.position].value, s.unit->text, in, model_.kinds).has_value();
}

// The question speaks of a sampling or an oscillation: "sampled at",
// "sampling", "oscillation frequency", "sustained cycling".
bool CapabilityReader::names_sampling_or_oscillation() const {
    return std::any_of(pieces().begin(), pieces().end(), [](const std::string& w) {
        return w.starts_with("sampl") || w.starts_with("oscillat") || w == "cycling";
    });
}

// A rate stated for an input that is a period ("sampling period in
// seconds", "ultimate period"): its period, when the question says the
// rate is that of the sampling or of the oscillation.
bool CapabilityReader::rate_for_period(const StatedNumber& s, const InputSpec& in) {
    if (!s.unit || kind_dimension(in)) return false;
    const std::vector<std::string>& meaning = words_of(in.meaning);
    if (std::find(meaning.begin(), meaning.end(), "period") == meaning.end()) return false;
    const bool sampling = std::find(meaning.begin(), meaning.end(), "sampling") != meaning.end();
    return (names_sampling_or_oscillation() || (sampling && (rate_of_running(s) || rate_of_discretization(s)))) &&
           period_of_rate(T_[s.position].value, s.unit->text, in, model_.kinds).has_value();
}

// "ZOH of 10/(s+10) at 100 Hz", "Tustin of 1/(s+3) at 50 Hz": a rate in
// hertz after "at" in a question that discretizes is the rate it is sampled
// at, unless the words before it name another frequency ("prewarped at
// 5 Hz", "a crossover at 2 Hz").
bool CapabilityReader::rate_of_discretization(const StatedNumber& s) const {
    const std::size_t p = s.position;
    if (!s.unit || s.unit->text.find("Hz") == std::string::npos || p < 1 || T_[p - 1].lower != "at") return false;
    static constexpr std::string_view discretizes[] = {"zoh",
                                                       "foh",
                                                       "hold",
                                                       "discretize",
                                                       "discretise",
                                                       "discretized",
                                                       "discretised",
                                                       "discretization",
                                                       "discretisation",
                                                       "tustin",
                                                       "bilinear",
                                                       "euler",
                                                       "c2d"};
    const bool discrete = std::any_of(T_.begin(), T_.end(), [](const Token& t) { return among(t.lower, discretizes); });
    if (!discrete) return false;
    // A hold the question names is the capability's own: the rate of "FOH
    // of 1/(s+2) at 50 Hz" is no sampling rate of a zero-order hold.
    std::string text;
    for (const Token& t : T_) text += t.lower + " ";
    const auto says = [&](std::initializer_list<std::string_view> forms) {
        return std::any_of(forms.begin(), forms.end(),
                           [&](std::string_view f) { return text.find(f) != std::string::npos; });
    };
    const std::string name = lower_case(proc_.name);
    const bool zero = says({"zoh ", "zero-order hold", "zero order hold", "zero - order hold"});
    const bool first = says({"foh ", "first-order hold", "first order hold", "first - order hold", "triangle"});
    if ((zero && name.find("zero-order-hold") == std::string::npos) ||
        (first && name.find("first-order-hold") == std::string::npos))
        return false;
    static constexpr std::string_view other[] = {"prewarp", "warp",    "frequency", "crossover", "bandwidth", "corner",
                                                 "cutoff",  "cut-off", "match",     "oscillat",  "resonan",   "notch"};
    for (std::size_t k = p - 1; k-- > 0 && k + 5 > p;) {
        if (T_[k].kind != TokenKind::word) break;
        for (std::string_view w : other)
            if (T_[k].lower.starts_with(w)) return false;
    }
    return !frequency_to_match(p);
}

// "to match the analogue response exactly at 8 Hz", "matched at 3 Hz",
// "agree with the analogue one at 40 rad/s": a frequency after "at" that
// the words of its clause say a response is made to agree at. The clause
// is read back over its words only, so a rate in another clause ("running
// at 20 Hz, exact at 2 Hz") keeps its own reading.
bool CapabilityReader::frequency_to_match(std::size_t p) const {
    if (p < 2 || T_[p - 1].lower != "at") return false;
    static constexpr std::string_view agree[] = {"match",  "matches", "matched", "matching", "agree",
                                                 "agrees", "exact",   "exactly", "coincide"};
    for (std::size_t k = p - 1; k-- > 0 && k + 8 > p;) {
        if (T_[k].kind != TokenKind::word) return false;
        if (among(T_[k].lower, agree)) return true;
    }
    return false;
}

// "the loop runs at 2 kHz", "it will execute at 500 Hz", "a 1 kHz loop":
// the rate a controller is run at, which is its sampling rate.
bool CapabilityReader::rate_of_running(const StatedNumber& s) const {
    const std::size_t p = s.position;
    if (!s.unit || s.unit->text.find("Hz") == std::string::npos) return false;
    static constexpr std::string_view running[] = {
        "run",    "runs",    "running",  "ran",     "execute", "executes", "executing", "executed",
        "update", "updates", "updating", "updated", "clocked", "operates", "operating", "ticks"};
    // The verb may stand a few words before: "runs on an MCU at 2 kHz".
    if (p >= 2 && T_[p - 1].lower == "at")
        for (std::size_t k = p - 1; k-- > 0 && k + 6 > p;) {
            if (T_[k].kind != TokenKind::word) break;
            if (among(T_[k].lower, running)) return true;
        }
    const std::size_t after = p + 1 + s.unit->count;
    if (after < T_.size() && T_[after].lower == "loop") return true;
    // A rate named as the sampling rate: "a 2 kHz sampling rate", "sampling
    // rate of 2 kHz", "sample frequency = 100 Hz".
    const auto sampling_rate = [&](std::size_t k) {
        return k + 1 < T_.size() && (T_[k].lower == "sampling" || T_[k].lower == "sample") &&
               (T_[k + 1].lower == "rate" || T_[k + 1].lower == "frequency");
    };
    if (sampling_rate(after)) return true;
    std::size_t before = p;
    if (before > 0 && (T_[before - 1].lower == "of" || T_[before - 1].lower == "is" || T_[before - 1].text == "=" ||
                       T_[before - 1].text == ":"))
        --before;
    return before >= 2 && sampling_rate(before - 2);
}

// "where's y at 25 s", "the output at 3 s": a time after "at" that follows
// the response's name asks the response at that time. A step or an input
// applied at a time ("a step at 2 s") starts something instead.
bool CapabilityReader::response_at_time(const StatedNumber& s) const {
    const std::size_t p = s.position;
    if (p < 2 || T_[p - 1].lower != "at" || !s.unit || s.unit->unit.dim.exps[kDimTime] != Exponent{1, 1}) return false;
    const std::string& name = T_[p - 2].lower;
    if (name != "y" && name != "output" && name != "response" && name != "y(t)") return false;
    for (std::size_t k = p - 2; k-- > 0 && k + 6 > p;) {
        const std::string_view w = T_[k].lower;
        if (w == "step" || w == "applied" || w == "input" || w == "disturbance") return false;
    }
    return true;
}

// "20 s after a unit step", "ten seconds after the step", "60 s after a 5 %
// step in valve opening": a time said before "after" and a step (a bump, a
// change) within the same clause is the time since the step, at which the
// response is asked.
bool CapabilityReader::time_after_step(const StatedNumber& s) const {
    if (!s.unit || s.unit->unit.dim.exps[kDimTime] != Exponent{1, 1}) return false;
    const std::size_t after = s.position + 1 + s.unit->count;
    static constexpr std::array<std::string_view, 6> kSteps = {"step",     "bump",     "change",
                                                               "increase", "decrease", "jump"};
    // "A unit step goes in; where is the output 0.1 s later?": a time later
    // than a step said in a clause before its own. "Step it by 2 s later"
    // shifts the step.
    if (after < T_.size() && T_[after].lower == "later") {
        if (s.position == 0 || T_[s.position - 1].lower == "by") return false;
        std::size_t k = s.position;
        while (k > 0 && !is_symbol(T_[k - 1], ".;:!?,")) --k;
        return std::any_of(T_.begin(), T_.begin() + static_cast<std::ptrdiff_t>(k),
                           [](const Token& t) { return among(t.lower, kSteps) || t.lower == "stepped"; });
    }
    if (after >= T_.size() || T_[after].lower != "after") return false;
    for (std::size_t k = after + 1; k < T_.size() && k <= after + 6; ++k) {
        if (is_sentence_end(T_[k]) || T_[k].text == ",") return false;
        if (among(T_[k].lower, kSteps)) return true;
    }
    return false;
}

// The input a time since the step goes on: the time a response is taken at,
// or one whose meaning says it is the time after the step ("time after the
// step in seconds").
bool CapabilityReader::time_since_step(const InputSpec& in) {
    if (evaluation_time(in)) return true;
    const std::optional<InputUnit>& unit = unit_of(in);
    if (kind_dimension(in) || !unit || unit->unit.dim.exps[kDimTime] != Exponent{1, 1}) return false;
    return in.meaning.find("time after the step") != std::string::npos;
}

// An input in a unit of time ("time in seconds", "2 % settling time in
// seconds"): a percent is never its value.
bool CapabilityReader::time_input(const InputSpec& in) {
    const std::optional<InputUnit>& unit = unit_of(in);
    return !kind_dimension(in) && unit && unit->unit.dim.exps[kDimTime] == Exponent{1, 1};
}

// A level written as a percent or in decibels that the input cannot hold: a
// percent is a share of something, never a quantity with a dimension ("c at
// 20 % of critical damping" is no damping coefficient of 0.2 N*s/m), and a
// number in dB is a logarithmic level that only an input counted in dB
// takes ("a DC gain of 20 dB" is a gain of 10, not of 20).
bool CapabilityReader::level_misfits(bool percent, bool decibels, const InputSpec& in) {
    if (decibels) {
        const std::string meaning = lower_case(in.meaning);
        if (meaning.find("db") == std::string::npos && meaning.find("decibel") == std::string::npos) return true;
    }
    if (!percent) return false;
    if (kind_dimension(in)) return true;
    const std::optional<InputUnit>& unit = unit_of(unit_source(in));
    return unit && !zero_dimension(unit->unit.dim);
}

// ---- Moments a time is counted from: "a step applied at t = 2 s", "1 s
// before t = 7 s" ----

// A time that says when the step comes ("a unit step is applied at t = 2 s",
// "the step occurs at 5 s", "with a step at t = 1 s") is no input: the
// responses here count their time from the step. At t = 0 it is the usual
// start and reads as nothing; at another moment it stops the reading, since
// a time asked on the clock ("output at t = 6 s") is not the time since the
// step, unless the asked time is itself counted from the step ("4 s after
// the step"). A time said back from another moment ("1 s before t = 7 s",
// "2 s earlier") is an offset no input takes either, never a dead time.
void CapabilityReader::moments_in_time() {
    const std::size_t n = T_.size();
    bool counted_from_step = false;
    for (std::size_t p = 0; p < n && !counted_from_step; ++p) {
        if (T_[p].kind != TokenKind::number) continue;
        StatedNumber s;
        s.position = p;
        s.unit = stated_unit_after(T_, p);
        counted_from_step = time_after_step(s);
    }
    static constexpr std::array<std::string_view, 7> kStepComes = {"step",      "steps",   "applied",   "occurs",
                                                                   "occurring", "happens", "introduced"};
    static constexpr std::array<std::string_view, 6> kResponse = {"output", "y", "y(t)", "response", "value", "is"};
    const auto take = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k <= to && k < n; ++k) used_[k] = true;
    };
    for (std::size_t p = 0; p < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || !std::isfinite(T_[p].value)) continue;
        const std::optional<UnitAfter> unit = stated_unit_after(T_, p);
        const bool time = unit && unit->unit.dim.exps[kDimTime] == Exponent{1, 1};
        const std::size_t end = p + (unit ? unit->count : 0);
        // "at t = 2 s", "at t = 2", "at 2 s", and a sample said by its
        // index ("steps to 5 at k = 0") or by its noun ("a step applied at
        // sample 0", "at instant 0")
        const bool named_t = p >= 2 && T_[p - 1].text == "=" &&
                             (T_[p - 2].lower == "t" || T_[p - 2].lower == "k" || T_[p - 2].lower == "n");
        const bool sample_noun = !named_t && p >= 1 && (T_[p - 1].lower == "sample" || T_[p - 1].lower == "instant");
        const std::size_t at = named_t ? p - 2 : sample_noun ? p - 1 : p;
        bool step_time = false;
        if ((time || named_t || sample_noun) && at >= 2 && T_[at - 1].lower == "at") {
            // The words right before "at", within the clause: a response
            // named there asks it at that time ("the step response at 2 s").
            // The step's size may stand between ("steps to 5 at k = 0", "a
            // step of 2 V at t = 0").
            for (std::size_t k = at - 1; k-- > 0 && k + 5 >= at;) {
                if (T_[k].kind == TokenKind::number) continue;
                if (T_[k].kind != TokenKind::word) break;
                if (among(T_[k].lower, kResponse) && T_[k].lower != "is") break;
                if (among(T_[k].lower, kStepComes)) {
                    step_time = true;
                    break;
                }
            }
        }
        if (step_time) {
            take(at, end);
            if (T_[p].value != 0.0 && !counted_from_step)
                doubt("the step comes at " + T_[p].text + (unit ? " " + unit->text : std::string()) +
                      ", and the time this capability takes counts from the step");
            continue;
        }
        if (!time || end + 1 >= n) continue;
        const Token& next = T_[end + 1];
        const bool back =
            next.lower == "earlier" || (next.lower == "before" && end + 2 < n &&
                                        (T_[end + 2].lower == "t" || T_[end + 2].kind == TokenKind::number));
        if (!back) continue;
        take(p, end + 1);
        doubt(T_[p].text + " " + unit->text + " " + next.lower +
              " counts back from another moment, which no input of this capability takes");
    }
}

// ---- A level reached: "how long to reach 90 % of the final value" ----

// A percent the response reaches ("to reach 90 %", "rises to 95 %", "gets
// to 50 % of its final value") is the level whose time is asked: no
// settling band, step size or time is it. The times to a percent that an
// input takes are read before; any other level stops the reading, since no
// input here answers the time it is reached at, and no result of the
// capability is the time asked (a peak time is no time to 90 %).
void CapabilityReader::levels_reached() {
    const std::size_t n = T_.size();
    static constexpr std::array<std::string_view, 7> kReach = {"reach", "reaches", "reached", "reaching",
                                                               "hit",   "hits",    "attain"};
    for (std::size_t p = 1; p + 1 < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || !percent_after(p)) continue;
        const std::string_view before = T_[p - 1].lower;
        bool level = among(before, kReach);
        if (!level && before == "to" && p >= 2) {
            const std::string_view verb = T_[p - 2].lower;
            level = verb == "rise" || verb == "rises" || verb == "rising" || verb == "get" || verb == "gets" ||
                    verb == "climb" || verb == "climbs";
        }
        if (!level) continue;
        // "an overshoot reaching 20 %", "reaches 20 % overshoot": a peak's
        // size, not a level of the final value.
        bool overshoot = false;
        for (std::size_t k = p >= 4 ? p - 4 : 0; k < std::min(n, p + 4); ++k)
            overshoot = overshoot || T_[k].lower.starts_with("overshoot");
        if (overshoot) continue;
        used_[p] = used_[p + 1] = true;
        level_reached_ = true;
        doubt("the question asks when the response reaches " + T_[p].text +
              " %, a level no input of this capability is the time to");
    }
    // "the time to reach 1.5", "how long until it hits 0.8", "when does y
    // reach 3 V": a level written as a plain value, asked for the time it is
    // reached at, is no time either.
    static constexpr std::array<std::string_view, 8> kTimeUnits = {"s",  "sec", "secs",    "second",
                                                                   "ms", "min", "minutes", "seconds"};
    for (std::size_t p = 2; p < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || percent_after(p) || !among(T_[p - 1].lower, kReach))
            continue;
        if (p + 1 < n && among(T_[p + 1].lower, kTimeUnits)) continue;
        const bool time_to = T_[p - 2].lower == "to" || T_[p - 2].lower == "until" || T_[p - 2].lower == "till";
        const bool time_asked = asks_when() || (time_to && p >= 3 &&
                                                (T_[p - 3].lower == "time" || T_[p - 3].lower == "long" ||
                                                 T_[p - 3].lower == "takes" || T_[p - 3].lower == "take"));
        if (!time_asked) continue;
        used_[p] = true;
        level_reached_ = true;
        doubt("the question asks when the response reaches " + T_[p].text +
              ", a level no input of this capability is the time to");
    }
}

// An input that is the time a response is taken at: a time whose meaning
// says only that ("time in seconds").
bool CapabilityReader::evaluation_time(const InputSpec& in) {
    const std::optional<InputUnit>& unit = unit_of(in);
    if (kind_dimension(in) || !unit || unit->unit.dim.exps[kDimTime] != Exponent{1, 1}) return false;
    bool time = false;
    for (const std::string& w : words_of(in.meaning)) {
        if (w == "time")
            time = true;
        else if (!read_written_unit(w))
            return false;
    }
    return time;
}

// ---- An order written as an ordinal: "second-order", "a third order" ----

// The one free integer input whose meaning says "order" takes the
// ordinal written before "order"; ordinals that disagree place nothing.
void CapabilityReader::ordinal_order() {
    const InputSpec* order = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (in.type != "integer" || placed_.contains(std::string_view(in.symbol))) continue;
        const std::vector<std::string>& words = words_of(in.meaning);
        if (std::find(words.begin(), words.end(), "order") == words.end()) continue;
        if (order) return;
        order = &in;
    }
    if (!order) return;
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        if (T_[k].kind != TokenKind::word) continue;
        const std::vector<std::string> pieces = hyphen_pieces(T_[k].lower);
        std::string_view ordinal;
        if (pieces.size() == 2 && pieces[1] == "order")
            ordinal = pieces[0];
        else if (pieces.size() == 1 && k + 1 < T_.size() && T_[k + 1].lower == "order")
            ordinal = T_[k].lower;
        const std::optional<int> place_of = ordinal_word(ordinal);
        if (!place_of) continue;
        const std::size_t n = static_cast<std::size_t>(*place_of);
        if (found && *found != n) return;
        found = n;
    }
    if (found) place(order->symbol, InputValue::integer(static_cast<std::int64_t>(*found)));
}

// "the (2,2) Pade approximant": the orders of numerator and denominator
// written as a pair before a word of the capability's name. Two equal
// orders are the one free integer input whose meaning says "order"; the
// pair is read (true) once placed. Two different orders are no one order:
// the pair stays a value that was not placed.
bool CapabilityReader::order_pair(std::size_t at) {
    if (T_[at].kind != TokenKind::list || !T_[at].text.starts_with("(") || at + 1 >= T_.size() ||
        T_[at + 1].kind != TokenKind::word)
        return false;
    const std::vector<std::string>& name = words_of(proc_.name);
    // The name's words are written without accents ("Padé" is "Pade").
    std::string word;
    for (const char32_t c : decode_text(normalize_word(T_[at + 1].lower)))
        word += encode_text(std::u32string(1, c == U'\u00e9' ? U'e' : c));
    if (std::find(name.begin(), name.end(), word) == name.end()) return false;
    const InputSpec* order = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (in.type != "integer" || placed_.contains(std::string_view(in.symbol))) continue;
        const std::vector<std::string>& words = words_of(in.meaning);
        if (std::find(words.begin(), words.end(), "order") == words.end()) continue;
        if (order) return false;
        order = &in;
    }
    if (!order) return false;
    const auto values = read_value_list(T_[at].text);
    if (!values || !values->is_array() || values->items().size() != 2) return false;
    const auto a = json_number_value(values->items()[0]), b = json_number_value(values->items()[1]);
    if (!a || !b || *a != *b || *a < 1 || *a > 1000 || *a != std::floor(*a)) return false;
    place(order->symbol, InputValue::integer(static_cast<std::int64_t>(*a)));
    used_[at] = true;
    return true;
}

// ---- A gain of 1 written in words: "unity DC gain", "a unity-gain lag" ----

// The one free number input whose meaning names a gain takes 1; "unity
// gain crossover" and "unity-gain frequency" name a frequency instead.
// "The unity-feedback loop with open-loop transfer function G(s) =
// 80/((s+1)(s+2)(s+3))": the loop is G itself closed through 1, so a loop
// gain that defaults to 1 is the 1 the question says, when no gain letter
// is written anywhere ("K G(s)" leaves that gain to be given).
void CapabilityReader::unity_feedback_loop_gain() {
    const std::size_t n = T_.size();
    bool said = false;
    for (std::size_t k = 0; k < n && !said; ++k) {
        const std::string_view w = T_[k].lower;
        std::size_t next = k + 1;
        if (w == "unity" && next < n && (T_[next].lower == "negative" || T_[next].lower == "-")) ++next;
        said = w == "unity-feedback" || (w == "unity" && next < n && T_[next].lower == "feedback");
    }
    if (!said) return;
    for (std::size_t k = 0; k < n; ++k)
        if (T_[k].lower == "k") return;
    for (const WrittenExpression& e : values_.expressions)
        if (!gain_of(e).empty()) return;
    for (const InputSpec& in : proc_.inputs) {
        if (in.required || !is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
        const std::string meaning = lower_case(in.meaning);
        if (meaning.starts_with("loop gain") && meaning.find("default 1)") != std::string::npos) {
            place(in.symbol, InputValue::number(1.0));
            return;
        }
    }
}

void CapabilityReader::unity_gain() {
    bool said = false;
    for (std::size_t k = 0; k < T_.size() && !said; ++k) {
        if (T_[k].kind != TokenKind::word || used_[k]) continue;
        std::size_t next = k + 1;
        const std::string_view word = T_[k].lower;
        // "unit gain" says the same as "unity gain".
        const bool unit = word == "unit";
        if (word == "unity-gain" || word == "unit-gain") {
            said = true;
        } else if ((word == "unity" || unit) && next < T_.size()) {
            if (T_[next].lower == "dc" || T_[next].lower == "steady-state" || T_[next].lower == "static") ++next;
            said = next < T_.size() && T_[next].lower == "gain";
            ++next;
        }
        if (said && next < T_.size() && T_[next].kind == TokenKind::word) {
            const std::string w = normalize_word(T_[next].lower);
            if (w == "crossover" || w == "frequency" || w == "bandwidth" || w == "margin") said = false;
        }
    }
    if (!said) unity_feedback_loop_gain();
    if (!said) return;
    const InputSpec* gain = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol)) || kind_dimension(in)) continue;
        const std::vector<std::string>& words = words_of(in.meaning);
        if (std::find(words.begin(), words.end(), "gain") == words.end()) continue;
        if (gain) return;  // two gains: which one is 1 is not said
        gain = &in;
    }
    if (gain) place(gain->symbol, InputValue::number(1.0));
}

// ---- A step of 1 written in words: "a unit step", "unit-step input" ----

// The free input whose meaning is a step size ("step size (default 1)",
// "input step size") takes 1 when the question says a unit step and states
// no size of its own for it; the size of a test input ("input size") takes
// 1 for a unit step, ramp or parabola alike.
void CapabilityReader::unit_step() {
    bool step = false, test_input = false;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        if (T_[k].kind != TokenKind::word) continue;
        std::string_view signal;
        if (T_[k].lower.starts_with("unit-"))
            signal = std::string_view(T_[k].lower).substr(5);
        else if (T_[k].lower == "unit" && k + 1 < T_.size())
            signal = T_[k + 1].lower;
        if (signal == "step") step = true;
        if (signal == "step" || signal == "ramp" || signal == "parabola" || signal == "parabolic") test_input = true;
    }
    if (!test_input) return;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
        if ((step && (in.meaning.starts_with("step size") || in.meaning.starts_with("input step size"))) ||
            in.meaning.starts_with("input size")) {
            place(in.symbol, InputValue::number(1.0));
            return;
        }
    }
}

// ---- A ratio in words: "the zero a decade below the crossover" ----

// The factor a word or two write before "below" or "above" ("a decade",
// "an octave", "five times", "ten-fold", "a factor of four"), with the
// first of its tokens; none when the words write no factor.
std::optional<std::pair<std::size_t, double>> CapabilityReader::factor_before(std::size_t at) const {
    const auto cardinal = [](std::string_view w) { return w == "one" ? std::optional<double>() : cardinal_word(w); };
    if (at == 0) return std::nullopt;
    const std::size_t k = at - 1;
    const auto unused = [&](std::size_t j) { return !used_[j] && T_[j].kind == TokenKind::word; };
    if (!unused(k)) return std::nullopt;
    const std::string_view w = T_[k].lower;
    const bool one = k > 0 && (T_[k - 1].lower == "a" || T_[k - 1].lower == "an" || T_[k - 1].lower == "one");
    if (one && w == "decade") return std::pair(k - 1, 10.0);
    if (one && w == "octave") return std::pair(k - 1, 2.0);
    const std::vector<std::string> pieces = hyphen_pieces(w);
    if (pieces.size() == 2 && (pieces[1] == "fold" || pieces[1] == "times"))
        if (const auto n = cardinal(pieces[0])) return std::pair(k, *n);
    if (w == "tenfold") return std::pair(k, 10.0);
    if ((w == "times" || w == "fold") && k > 0 && unused(k - 1))
        if (const auto n = cardinal(T_[k - 1].lower)) return std::pair(k - 1, *n);
    if (k >= 2 && T_[k - 1].lower == "of" && T_[k - 2].lower == "factor")
        if (const auto n = cardinal(w)) return std::pair(k - 2 > 0 && T_[k - 3].lower == "a" ? k - 3 : k - 2, *n);
    return std::nullopt;
}

// The one free number input whose meaning is a quotient ("w_c / zero")
// takes the factor written before "below" or "above": "the zero a decade
// below the crossover" makes the crossover ten times the zero. The
// quotient's divisor must be named beside it, before "below" or after
// "above", so "raise the gain by a factor of five" places nothing.
void CapabilityReader::ratio_words() {
    for (std::size_t k = 1; k < T_.size(); ++k) {
        const std::string_view w = T_[k].lower;
        const bool below = w == "below" || w == "under";
        if ((!below && w != "above") || used_[k]) continue;
        const auto factor = factor_before(k);
        if (!factor) continue;
        const InputSpec* ratio = nullptr;
        std::string divisor;
        for (const InputSpec& in : proc_.inputs) {
            if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
            const std::vector<std::string_view> sides = split_text(in.meaning, '/');
            if (sides.size() != 2) continue;
            const auto side_words = text_words(sides[1]);
            if (side_words->empty()) continue;
            if (ratio) return;  // two quotients: which one is meant is not said
            ratio = &in;
            divisor = side_words->front();
        }
        if (!ratio) return;
        // The divisor named within three words before "a decade below" or
        // after "above".
        const std::size_t from = below ? (factor->first >= 3 ? factor->first - 3 : 0) : k + 1;
        const std::size_t to = below ? factor->first : std::min(T_.size(), k + 4);
        bool named = false;
        for (std::size_t j = from; j < to && !named; ++j)
            named = T_[j].kind == TokenKind::word &&
                    (normalize_word(T_[j].lower) == divisor || names_symbol(T_[j].lower, divisor));
        if (!named) continue;
        place(ratio->symbol, InputValue::number(factor->second));
        for (std::size_t j = factor->first; j <= k; ++j) used_[j] = true;
        return;
    }
}

// ---- Choices: option words written in the question ----

void CapabilityReader::choices() {
    std::size_t cursor = 0;
    const InputSpec* in = next_free_choice_input(proc_.inputs, placed_, cursor);
    // Most capabilities take no choice: the question's words are only
    // listed for one that does.
    if (!in) return;
    const std::vector<std::string> written = token_words(T_);
    for (; in; in = next_free_choice_input(proc_.inputs, placed_, cursor)) {
        std::vector<std::size_t> options;
        // Options written only as "P-only" or "P only" ("the P-only gain
        // was 3.6") name the controller of a test the values come from.
        std::vector<std::size_t> only_options;
        for (std::size_t k = 0; k < in->choices.size(); ++k) {
            const auto held_words = text_phrase_words(in->choices[k]);
            const std::vector<std::string>& words = *held_words;
            if (words.empty() || words.size() > written.size()) continue;
            bool chosen = false, found = false;
            for (auto at = written.begin();
                 (at = std::search(at, written.end(), words.begin(), words.end())) != written.end(); ++at) {
                found = true;
                const auto after = at + static_cast<std::ptrdiff_t>(words.size());
                chosen = chosen || after == written.end() || *after != "only";
            }
            if (chosen)
                options.push_back(k);
            else if (found)
                only_options.push_back(k);
        }
        if (options.empty()) options = only_options;
        if (options.empty()) {
            std::size_t at = 0;
            while (auto k = next_phrase_in(in->choices, at, pieces())) options.push_back(*k);
        }
        if (options.size() == 1)
            place(in->symbol, InputValue::text(in->choices[options[0]]));
        else if (options.size() >= 2)
            doubt("several values of " + in->symbol + " are written");
    }
}

// ---- The reading's lists, and optional inputs the question mentions ----

// A number written as a word that no step reads: "five times", "ten
// times", "a factor of five", "twice", "half", "a decade"; its text as
// written.
std::optional<std::string> CapabilityReader::unread_number_word() const {
    const auto cardinal = [](std::string_view w) {
        return w == "forty" || w == "fifty" || w == "thousand" || (w != "one" && cardinal_word(w).has_value());
    };
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const Token& t = T_[k];
        if (used_[k] || t.kind != TokenKind::word) continue;
        const std::string_view w = t.lower;
        if (w == "twice" || w == "thrice" || (w == "half" && !half_of_plane(T_, k))) return t.text;
        // "a decade below the crossover" is a factor of ten, "an octave" one
        // of two; "per decade" and "dB/decade" are a slope's unit.
        if ((w == "decade" || w == "octave") && k > 0 &&
            (T_[k - 1].lower == "a" || T_[k - 1].lower == "an" || T_[k - 1].lower == "one"))
            return T_[k - 1].text + " " + t.text;
        // "five-fold", "ten-times": only a word with a hyphen has two pieces.
        if (w.find('-') != std::string_view::npos) {
            const std::vector<std::string> pieces = hyphen_pieces(w);
            if (pieces.size() == 2 && cardinal(pieces[0]) && (pieces[1] == "fold" || pieces[1] == "times"))
                return t.text;
        }
        if (!cardinal(w)) continue;
        if (k + 1 < T_.size() && (T_[k + 1].lower == "times" || T_[k + 1].lower == "fold"))
            return t.text + " " + T_[k + 1].text;
        if (k >= 2 && T_[k - 1].lower == "of" && T_[k - 2].lower == "factor") return "a factor of " + t.text;
    }
    return std::nullopt;
}

void CapabilityReader::placed_and_needs() {
    // A number word left unread while an optional input keeps its
    // default: the question may set that input in words.
    if (const auto word = unread_number_word())
        for (const InputSpec& in : proc_.inputs)
            if (!in.required && is_number_type(in) && !placed_.contains(std::string_view(in.symbol))) {
                doubt("'" + *word + "' is not read, and the optional input " + in.symbol + " keeps its default");
                break;
            }
    for (const InputSpec& in : proc_.inputs) {
        // Of two values given to one input the question does not say which
        // holds ("the old loop had zeta = 0.3; the new one zeta = 0.7"):
        // the input shows neither and is still needed.
        const bool twice = std::find(given_twice_.begin(), given_twice_.end(), in.symbol) != given_twice_.end();
        if (auto it = placed_.find(std::string_view(in.symbol)); it != placed_.end() && !twice) {
            reading_.placed.emplace_back(in.symbol, it->second);
        } else if (in.required) {
            reading_.needs.push_back(in.symbol);
        } else if (in.type != "choice") {
            for (const std::string& w : words_of(in.meaning)) {
                if (is_list_noun(w) || !heard(w) || !rare(w)) continue;
                // A word the capability's name or results hold says
                // nothing of the optional input ("settling" of "settling
                // band" in a question about the settling time).
                if (name_and_output_words().contains(std::string_view(w)) || own_symbol(w)) continue;
                soft_doubt("the question mentions '" + w + "' of the optional input " + in.symbol +
                           ", which is not read");
                break;
            }
        }
    }
}

}  // namespace kz::reading_detail

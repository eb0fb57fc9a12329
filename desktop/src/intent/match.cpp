// Which input of the open capability a phrase names (by symbol, or by the
// words of its meaning), which choice of an input the words name, and the
// setting clause that names a choice but no input.
#include <algorithm>
#include <array>
#include <cctype>

#include "kestro/intent.h"
#include "kz/ask.h"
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

// Words a name may say for one another when nothing fits them as said.
bool synonyms(std::string_view a, std::string_view b) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSynonyms = {{{"time", "period"},
                                                                                                 {"interval", "period"},
                                                                                                 {"delay", "dead"},
                                                                                                 {"order", "degree"},
                                                                                                 {"angle", "phase"},
                                                                                                 {"gain", "magnit"},
                                                                                                 {"amplit", "size"},
                                                                                                 {"contro", "input"},
                                                                                                 {"prior", "previo"},
                                                                                                 {"criter", "band"},
                                                                                                 {"tolera", "band"}}};
    return std::any_of(kSynonyms.begin(), kSynonyms.end(), [&](const auto& pair) {
        return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
    });
}

// Whether a name's words hold a word, a synonym of it, or a word sharing its
// first five letters ("sample" and "sampling").
bool loosely_contains(const std::vector<std::string>& list, std::string_view word) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& w) {
        if (w == word || synonyms(w, word)) return true;
        return w.size() >= 5 && word.size() >= 5 && w.compare(0, 5, word.substr(0, 5)) == 0;
    });
}

// The choice keys: lower case without blanks, "-" and "_".
std::string choice_key(std::string_view choice) {
    std::string out;
    for (char c : kz::lower_text(choice))
        if (c != ' ' && c != '-' && c != '_') out += c;
    return out;
}

// The stop words of a phrase that are words of a name too ("input",
// "number", "value", "parameter", "setting"): a name that holds them fits
// the phrase better.
std::vector<std::string> kept_stop_words(WordSpan phrase) {
    static constexpr std::array<std::string_view, 5> kNameLike = {"input", "number", "value", "parameter", "setting"};
    std::vector<std::string> out;
    for (const CommandWord& w : phrase)
        if (std::find(kNameLike.begin(), kNameLike.end(), w.lower) != kNameLike.end())
            out.push_back(word_stem(w.lower));
    return out;
}

}  // namespace

namespace intent_detail {

bool is_input_stop_word(std::string_view lower) {
    return std::find(kInputStopWords.begin(), kInputStopWords.end(), lower) != kInputStopWords.end();
}

// Clipped words of inputs and outputs as users type them ("coeffs",
// "den", "freq", "tc", "char poly"), with the words they stand for.
std::string_view clipped_word(std::string_view lower) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kClipped = {{
        {"coef", "coefficients"},
        {"coefs", "coefficients"},
        {"coeff", "coefficients"},
        {"coeffs", "coefficients"},
        {"den", "denominator"},
        {"denom", "denominator"},
        {"num", "numerator"},
        {"numer", "numerator"},
        {"freq", "frequency"},
        {"tc", "time constant"},
        {"amp", "amplitude"},
        {"char", "characteristic"},
        {"poly", "polynomial"},
        {"approx", "approximation"},
        {"bw", "bandwidth"},
        {"log", "logarithmic"},
    }};
    for (const auto& [clipped, full] : kClipped)
        if (clipped == lower) return full;
    return {};
}

std::vector<std::string> content_words(WordSpan phrase) {
    std::vector<std::string> out;
    for (const CommandWord& w : phrase) {
        if (is_input_stop_word(w.lower)) continue;
        if (const std::string_view full = clipped_word(w.lower); !full.empty()) {
            for (std::string& stem : text_stems(full)) out.push_back(std::move(stem));
            continue;
        }
        if (!has_letter_or_digit(w.lower)) continue;
        std::size_t start = 0;
        while (start <= w.lower.size()) {
            // Cut at "-" and, as meanings are, at "_" ("w_c" in "phase added at w_c").
            const std::size_t end = std::min(w.lower.find_first_of("-_", start), w.lower.size());
            std::string stem = word_stem(std::string_view(w.lower).substr(start, end - start));
            if (!stem.empty()) out.push_back(std::move(stem));
            start = end + 1;
        }
    }
    return out;
}

std::vector<std::string> meaning_words(std::string_view meaning) { return text_stems(meaning); }

std::vector<std::string_view> blank_words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The name part of a meaning before its qualifiers: " (", " [", ", ", "; "
// and ": " cut it; brackets inside a word ("G(0)", "|G(jw)|") do not.
std::string_view name_part(std::string_view meaning) {
    std::size_t cut = meaning.size();
    for (const std::string_view mark : {" (", " [", ", ", "; ", ": "}) cut = std::min(cut, meaning.find(mark));
    std::string_view head = meaning.substr(0, cut);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    return head;
}

std::string_view meaning_head(std::string_view meaning) {
    std::string_view head = name_part(meaning);
    // "angular frequency in rad/s": the unit is not part of the name.
    if (const std::size_t in = head.rfind(" in "); in != std::string_view::npos && named_unit(head.substr(in + 4)))
        head = head.substr(0, in);
    return head;
}

bool named_unit(std::string_view text) {
    // A word of a name ("numerator in z") is no unit; the question reader's
    // unit words decide the rest ("seconds", "dB", "rad/s", "N*m/A").
    // Decibels are a level, which the unit words do not hold.
    if (text.empty() || text.find(' ') != std::string_view::npos) return false;
    return text == "dB" || text == "decibels" || kz::read_written_unit(text).has_value();
}

namespace {

// The stems of a meaning's name before its first word of relation ("of",
// "after", ...): "step size" of "step size (default 1)", "time" of "time
// after the step in seconds". Symbols and formulas after the noun ("time
// constant T", "integral gain Kp/Ti", "DC gain G(0)") are left out.
std::vector<std::string> noun_phrase(std::string_view meaning) {
    static constexpr std::array<std::string_view, 15> kBreaks = {"of",   "at",    "in",     "for",   "to",
                                                                 "from", "on",    "by",     "when",  "between",
                                                                 "with", "after", "before", "since", "until"};
    const auto symbol_like = [](std::string_view word) {
        return std::any_of(word.begin(), word.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("/()*^|_").find(c) != std::string_view::npos;
        });
    };
    std::vector<std::string> out;
    for (const std::string_view word : blank_words(meaning_head(meaning))) {
        if (std::find(kBreaks.begin(), kBreaks.end(), kz::lower_text(word)) != kBreaks.end()) break;
        if (symbol_like(word)) continue;
        for (std::string& stem : text_stems(word)) out.push_back(std::move(stem));
    }
    return out;
}

// Whether a meaning's name counts a moment from an event ("time after the
// step", "delay before the pulse").
bool names_a_moment(std::string_view meaning) {
    static constexpr std::array<std::string_view, 4> kMoments = {"after", "before", "since", "until"};
    const std::vector<std::string_view> words = blank_words(meaning_head(meaning));
    return std::any_of(words.begin(), words.end(), [](std::string_view w) {
        return std::find(kMoments.begin(), kMoments.end(), kz::lower_text(w)) != kMoments.end();
    });
}

}  // namespace

std::string head_noun(std::string_view meaning) {
    const std::vector<std::string> phrase = noun_phrase(meaning);
    return phrase.empty() ? std::string() : phrase.back();
}

NameFit fit_by_meaning(const std::vector<std::vector<std::string>>& words, const std::vector<std::string>& heads_text,
                       const std::vector<std::string>& content, const std::vector<std::string>& kept_stop) {
    // A strict pass, then, when no name has every word, one where a word may
    // also be a synonym or share its first five letters with a name's word.
    for (const bool loose : {false, true}) {
        NameFit fit;
        std::vector<std::size_t> exact;
        std::vector<std::size_t> noun;
        // Names whose own noun phrase holds every word said: "the step" is
        // the step size, not the time after the step. Only over names that
        // hold the words as the event a moment is counted from; "the peak"
        // may still be the peak value or the time of the peak.
        std::vector<std::size_t> named;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].empty()) continue;
            const bool all = std::all_of(content.begin(), content.end(), [&](const std::string& w) {
                return loose ? loosely_contains(words[i], w) : contains(words[i], w);
            });
            if (!all) continue;
            fit.candidates.push_back(i);
            // Exact: the whole meaning, or its head, says the words and nothing
            // more; "input" counts when the name holds it ("input weight").
            std::vector<std::string> said = content;
            std::vector<std::string> said_all;
            for (const std::string& w : kept_stop)
                if (contains(words[i], w)) said_all.push_back(w);
            const std::vector<std::string> head = text_stems(meaning_head(heads_text[i]));
            auto same_set = [](std::vector<std::string> a, std::vector<std::string> b) {
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                return a == b;
            };
            said_all.insert(said_all.end(), said.begin(), said.end());
            if (words[i] == said || same_set(head, said) || same_set(head, said_all)) exact.push_back(i);
            // The noun may be a word of a name that is a stop word elsewhere:
            // "peak value" names the peak value, not the time of the peak.
            if (contains(said_all, head_noun(heads_text[i]))) noun.push_back(i);
            const std::vector<std::string> own = noun_phrase(heads_text[i]);
            if (!content.empty() &&
                std::all_of(content.begin(), content.end(), [&](const std::string& w) { return contains(own, w); }))
                named.push_back(i);
        }
        if (fit.candidates.empty()) continue;
        if (fit.candidates.size() == 1) {
            fit.chosen = fit.candidates.front();
        } else if (exact.size() == 1) {
            fit.chosen = exact.front();
        } else if (exact.empty() && noun.size() == 1) {
            // "the measurement" names the new measurement, not the measurement noise variance.
            fit.chosen = noun.front();
        } else if (exact.empty() && noun.empty() && named.size() == 1 &&
                   std::all_of(fit.candidates.begin(), fit.candidates.end(),
                               [&](std::size_t i) { return i == named.front() || names_a_moment(heads_text[i]); })) {
            fit.chosen = named.front();
        }
        return fit;
    }
    return {};
}

}  // namespace intent_detail

bool holds_level(std::string_view meaning, std::string_view level) {
    if (level.empty()) return false;
    for (std::size_t at = meaning.find(level); at != std::string_view::npos; at = meaning.find(level, at + 1)) {
        // "10" is no level of "110 %" nor of "2.10 %".
        if (at > 0 && (std::isdigit(static_cast<unsigned char>(meaning[at - 1])) || meaning[at - 1] == '.')) continue;
        std::size_t end = at + level.size();
        if (end < meaning.size() && meaning[end] == ' ') ++end;
        if (end < meaning.size() && meaning[end] == '%') return true;
    }
    return false;
}

bool level_in_name(const std::vector<ScreenInput>& inputs, WordSpan words, std::size_t at, const NumberRead& level) {
    const std::size_t next = at + level.words;
    if (level.unit != "%" || next >= words.size() || is_input_stop_word(words[next].lower) ||
        !has_letter_or_digit(words[next].lower) || parse_number_words(words, next))
        return false;
    const std::vector<std::string> said = content_words(words.subspan(next, 1));
    return std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& input) {
        if (!holds_level(input.meaning, level.text)) return false;
        const auto own = meaning_words(input.meaning);
        return !said.empty() &&
               std::all_of(said.begin(), said.end(), [&](const std::string& w) { return contains(own, w); });
    });
}

InputMatch match_input(const std::vector<ScreenInput>& inputs, WordSpan said_phrase) {
    if (inputs.empty() || said_phrase.empty()) return {};
    // "the penalty on u": on a page of weights that names no penalty, a
    // penalty is a weight, and "u" after "on", where no input is u, is the
    // input the weight is on; so "x" after "on", where no input is x, is the
    // state on a page that weighs the state ("the penalty on x").
    std::vector<CommandWord> renamed(said_phrase.begin(), said_phrase.end());
    const auto page_holds = [&](std::string_view stem) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const ScreenInput& in) { return contains(meaning_words(in.meaning), stem); });
    };
    const auto page_symbol = [&](std::string_view symbol) {
        return std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& in) { return in.symbol == symbol; });
    };
    const bool page_symbol_u = page_symbol("u");
    const bool state_weight = page_holds("state") && page_holds("weight") && !page_symbol("x");
    // "ζ", "ωn", "θ": a symbol typed with Greek letters is the input whose
    // symbol spells them out ("zeta", "wn", "theta"; omega is written w;
    // the letters' other forms ϕ and ϑ are phi and theta).
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kGreek = {{{"ζ", "zeta"},
                                                                                              {"θ", "theta"},
                                                                                              {"τ", "tau"},
                                                                                              {"ω", "w"},
                                                                                              {"α", "alpha"},
                                                                                              {"β", "beta"},
                                                                                              {"σ", "sigma"},
                                                                                              {"φ", "phi"},
                                                                                              {"ξ", "xi"},
                                                                                              {"δ", "delta"},
                                                                                              {"λ", "lambda"},
                                                                                              {"μ", "mu"},
                                                                                              {"ρ", "rho"},
                                                                                              {"χ", "chi"},
                                                                                              {"ϕ", "phi"},
                                                                                              {"ϑ", "theta"}}};
    // "omega n", "omega c": omega spelt out with its index as a word of its
    // own is the one symbol that joins them ("wn", "w_c").
    for (std::size_t i = 0; i + 1 < renamed.size(); ++i) {
        if (renamed[i].lower != "omega" || renamed[i + 1].lower.size() != 1 ||
            !std::isalpha(static_cast<unsigned char>(renamed[i + 1].lower[0])))
            continue;
        const std::string joined = "w" + renamed[i + 1].lower;
        const std::string parted = "w_" + renamed[i + 1].lower;
        if (!page_symbol(joined) && !page_symbol(parted)) continue;
        const std::string symbol = page_symbol(joined) ? joined : parted;
        renamed[i] = CommandWord{symbol, symbol};
        renamed.erase(renamed.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
    // The damping ratio's other letter ("xi") and a sampling period written
    // with its index ("Ts", "T_s") name the page's zeta and its sampling
    // period T where the page has no input of those symbols.
    const auto meaning_starts = [&](std::string_view symbol, std::string_view head) {
        return std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& in) {
            return in.symbol == symbol && kz::lower_text(in.meaning).starts_with(head);
        });
    };
    // "Z" said alone where no input is Z: a one-letter symbol is its input
    // as typed ("Q" is not q), and names no input by a word of a meaning
    // either ("p > z" of the pole's).
    if (renamed.size() == 1 && renamed[0].raw.size() == 1 &&
        std::isalpha(static_cast<unsigned char>(renamed[0].raw[0])) && !page_symbol(renamed[0].raw) &&
        std::any_of(inputs.begin(), inputs.end(),
                    [&](const ScreenInput& in) { return kz::lower_text(in.symbol) == renamed[0].lower; }))
        return {};
    for (CommandWord& word : renamed) {
        const std::string typed = word.lower == "ξ" ? std::string("xi") : word.lower;
        if (typed == "xi" && !page_symbol("xi") && page_symbol("zeta")) word = CommandWord{"zeta", "zeta"};
        if ((typed == "ts" || typed == "t_s") && !page_symbol("Ts") && !page_symbol("T_s") &&
            meaning_starts("T", "sampling period"))
            word = CommandWord{"t", "T"};
    }
    for (CommandWord& word : renamed) {
        std::string spelt = word.lower;
        bool greek = false;
        for (const auto& [letter, name] : kGreek)
            for (std::size_t at = spelt.find(letter); at != std::string::npos; at = spelt.find(letter, at)) {
                spelt.replace(at, letter.size(), name);
                greek = true;
            }
        if (greek && page_symbol(spelt)) {
            word = CommandWord{spelt, spelt};
            continue;
        }
        // "omega_n", "w_n", "wc", "K_u", "tauc": a symbol typed with its
        // omega spelt out or with an underscore put in or left out is the
        // one input whose symbol is the same without underscores.
        if (spelt.starts_with("omega")) spelt.replace(0, 5, "w");
        const auto bare = [](std::string text) {
            std::erase(text, '_');
            return kz::lower_text(text);
        };
        const std::string typed = bare(spelt);
        if (page_symbol(word.raw) || typed.empty()) continue;
        const ScreenInput* only = nullptr;
        std::size_t found = 0;
        // "phi_max" for "phi_max_deg": the unit a symbol ends in may be left out.
        const auto without_unit = [](const std::string& symbol) {
            return symbol.ends_with("_deg") ? symbol.substr(0, symbol.size() - 4) : symbol;
        };
        for (const ScreenInput& in : inputs)
            if ((in.symbol.find('_') != std::string::npos || spelt.find('_') != std::string::npos ||
                 spelt != word.lower) &&
                (bare(in.symbol) == typed || bare(without_unit(in.symbol)) == typed)) {
                only = &in;
                ++found;
            }
        if (found == 1) word = CommandWord{kz::lower_text(only->symbol), only->symbol};
    }
    for (std::size_t i = 0; i < renamed.size(); ++i) {
        if (word_stem(renamed[i].lower) == "penalt" && page_holds("weight") && !page_holds("penalt"))
            renamed[i] = CommandWord{"weight", "weight"};
        if (i > 0 && renamed[i - 1].lower == "on" && renamed[i].raw == "u" && !page_symbol_u)
            renamed[i] = CommandWord{"input", "input"};
        if (i > 0 && renamed[i - 1].lower == "on" && renamed[i].raw == "x" && state_weight)
            renamed[i] = CommandWord{"state", "state"};
    }
    const WordSpan phrase(renamed);
    const std::vector<std::string> content = content_words(phrase);

    // Symbol pass: the first word that names a symbol decides.
    for (const CommandWord& word : phrase) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!names_symbol(word, inputs[i].symbol)) continue;
            const std::string symbol_stem = word_stem(inputs[i].symbol);
            const auto meaning = meaning_words(inputs[i].meaning);
            // The symbol's own pieces ("w" and "c" of "w_c") are its words too.
            const auto pieces = text_stems(inputs[i].symbol);
            for (const std::string& w : content)
                if (w != symbol_stem && !contains(meaning, w) && !contains(pieces, w) && w != "input" && w != "value")
                    return {};
            return InputMatch{i};
        }
    }

    // A level said in percent ("the 63.2 % time") names the input whose
    // meaning holds that level; the other words must fit that input too.
    for (std::size_t at = 0; at < phrase.size(); ++at) {
        const auto level = parse_number_words(phrase, at);
        if (!level || level->unit != "%") continue;
        std::vector<CommandWord> rest(phrase.begin(), phrase.begin() + static_cast<std::ptrdiff_t>(at));
        rest.insert(rest.end(), phrase.begin() + static_cast<std::ptrdiff_t>(at + level->words), phrase.end());
        const std::vector<std::string> others = content_words(rest);
        std::vector<std::size_t> holders;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!holds_level(inputs[i].meaning, level->text)) continue;
            const auto words = meaning_words(inputs[i].meaning);
            if (std::all_of(others.begin(), others.end(), [&](const std::string& w) { return contains(words, w); }))
                holders.push_back(i);
        }
        if (holders.size() == 1) return InputMatch{holders.front()};
        const bool held = std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& input) {
            return holds_level(input.meaning, level->text);
        });
        if (held) return {};
        break;
    }

    // Meaning pass.
    if (content.empty()) return {};
    std::vector<std::vector<std::string>> words;
    std::vector<std::string> meanings;
    for (const ScreenInput& input : inputs) {
        words.push_back(meaning_words(input.meaning));
        meanings.push_back(input.meaning);
    }
    const NameFit fit = fit_by_meaning(words, meanings, content, kept_stop_words(phrase));
    if (fit.candidates.empty()) return {};
    if (fit.chosen) {
        // A name whose words stand only in the qualifier of a list's meaning
        // names no input: "the zero" is no "numerator of G(s) (exactly one
        // complex zero pair)", and a number set there would be a
        // polynomial nobody said.
        const ScreenInput& chosen = inputs[*fit.chosen];
        const auto head = meaning_words(name_part(chosen.meaning));
        if ((chosen.type == "vector" || chosen.type == "matrix") &&
            std::none_of(content.begin(), content.end(), [&](const std::string& w) { return contains(head, w); }))
            return {};
        return InputMatch{*fit.chosen};
    }
    std::string list;
    for (std::size_t i : fit.candidates) {
        if (!list.empty()) list += ", ";
        list += inputs[i].symbol + " (" + inputs[i].meaning + ")";
    }
    return InputMatch{"\"" + phrase_text(said_phrase) + "\" fits more than one input: " + list +
                      "; name it by its symbol"};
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
    // The words lose their blanks, "-" and "_" as the choices do, so a choice
    // typed as declared ("counter-clockwise") or in words ("counter
    // clockwise") matches itself. A choice is named by whole words only: a
    // run of words whose keys put together are the choice's key, so "PD" is
    // none of "P", "PI" and "PID", and "step-ramp" is not "step".
    std::vector<std::string> keys;
    for (const CommandWord& w : words) keys.push_back(choice_key(w.lower));
    const auto named = [&](const std::string& key) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string run;
            for (std::size_t j = i; j < keys.size() && run.size() < key.size(); ++j) {
                run += keys[j];
                if (run == key) return true;
            }
        }
        return false;
    };
    std::vector<const std::string*> order;
    for (const std::string& choice : input.choices) order.push_back(&choice);
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* choice : order) {
        const std::string key = choice_key(*choice);
        // A choice of blanks alone would match every clause.
        if (key.empty()) continue;
        if (named(key)) return *choice;
    }
    return std::nullopt;
}

namespace {

bool names_controllers(const ScreenInput& input);

// Words that only qualify an option ("plain P control", "pure
// proportional", "full PID").
constexpr std::array<std::string_view, 7> kOptionModifiers = {"plain", "pure",  "simple", "straight",
                                                              "full",  "basic", "only"};

// Whether every word of a clause besides its option is a small word or a
// word of the choice input's meaning or symbol: "PI controller", "a ramp
// input", "the PID one", "positive feedback" say the option and nothing
// else.
bool says_only_the_choice(const ScreenInput& input, const std::string& value, WordSpan words) {
    const std::vector<std::string> meaning = meaning_words(input.meaning);
    const std::vector<std::string> option = text_stems(value);
    const std::vector<std::string> symbol = text_stems(input.symbol);
    const std::string key = choice_key(value);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The option's own words, "counter clockwise" as "counter-clockwise".
        std::string run;
        std::size_t j = i;
        while (j < words.size() && run.size() < key.size()) run += choice_key(words[j++].lower);
        if (run == key) {
            i = j - 1;
            continue;
        }
        const CommandWord& w = words[i];
        if (is_input_stop_word(w.lower) || w.lower == "instead" || is_one_of(kOptionModifiers, w.lower)) continue;
        for (const std::string& stem : text_stems(w.lower))
            if (!(contains(meaning, stem) || contains(option, stem) || contains(symbol, stem))) return false;
    }
    return true;
}

}  // namespace

ClauseOutcome match_lone_choice(const ScreenView& view, WordSpan clause) {
    const ScreenInput* found = nullptr;
    std::string value;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice") continue;
        auto chosen = choice_value_of_input(input, clause);
        if (!chosen || !says_only_the_choice(input, *chosen, clause)) continue;
        if (found) return ClauseOutcome::not_mine();
        found = &input;
        value = std::move(*chosen);
    }
    if (!found) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(new_set_action(found->symbol, std::move(value), std::nullopt));
}

ClauseOutcome refuse_unknown_choice(const ScreenView& view, WordSpan clause) {
    if (clause.size() < 3) return ClauseOutcome::not_mine();
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice" || choice_value_of_input(input, clause)) continue;
        const std::vector<std::string> meaning = meaning_words(input.meaning);
        const std::vector<std::string> symbol = text_stems(input.symbol);
        if (meaning.empty()) continue;
        // The word naming the input: the first of its meaning or its symbol,
        // with only small words after it.
        std::size_t at = clause.size();
        while (at > 0 && (is_input_stop_word(clause[at - 1].lower) || clause[at - 1].lower == "instead")) {
            const std::string stem = word_stem(clause[at - 1].lower);
            if (stem == meaning.front() || (symbol.size() == 1 && stem == symbol.front())) break;
            --at;
        }
        if (at < 3) continue;
        const std::string stem = word_stem(clause[at - 1].lower);
        if (stem != meaning.front() && !(symbol.size() == 1 && stem == symbol.front())) continue;
        // One word before it, which is none of the meaning, and only small
        // words between the verb and that word.
        const CommandWord& before = clause[at - 2];
        if (is_input_stop_word(before.lower) || !has_letter_or_digit(before.lower) ||
            contains(meaning, word_stem(before.lower)))
            continue;
        if (!std::all_of(clause.begin() + 1, clause.begin() + static_cast<std::ptrdiff_t>(at - 2),
                         [](const CommandWord& w) { return is_input_stop_word(w.lower); }))
            continue;
        return ClauseOutcome::fail("\"" + before.raw + "\" is not a choice of " + input.symbol + ": it is one of " +
                                   kz::join_text(input.choices, ", "));
    }
    return ClauseOutcome::not_mine();
}

ClauseOutcome refuse_unknown_controller(const ScreenView& view, WordSpan words) {
    const auto input = std::find_if(view.inputs.begin(), view.inputs.end(), names_controllers);
    if (input == view.inputs.end()) return ClauseOutcome::not_mine();
    const std::vector<std::string> meaning = meaning_words(input->meaning);
    const CommandWord* letters = nullptr;
    for (const CommandWord& w : words) {
        if (is_input_stop_word(w.lower) || w.lower == "instead" || is_one_of(kOptionModifiers, w.lower)) continue;
        const bool terms = w.raw.size() >= 2 && w.raw.size() <= 4 && w.raw[0] == 'P' &&
                           w.raw.find_first_not_of("PID") == std::string::npos;
        if (terms && !letters) {
            letters = &w;
            continue;
        }
        const std::vector<std::string> stems = text_stems(w.lower);
        if (!letters || stems.empty() ||
            !std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) { return contains(meaning, stem); }))
            return ClauseOutcome::not_mine();
    }
    if (!letters || std::find(input->choices.begin(), input->choices.end(), letters->raw) != input->choices.end())
        return ClauseOutcome::not_mine();
    return ClauseOutcome::fail("\"" + letters->raw + "\" is not a choice of " + input->symbol + ": it is one of " +
                               kz::join_text(input->choices, ", "));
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
    // A choice must be said as one: besides the option, only small words and
    // words of the input's meaning or symbol ("use a P controller"). Other
    // words ("use PI tuning rules") may mean another page as well as the
    // option, so the clause is refused rather than guessed.
    const std::vector<std::string> meaning = meaning_words(found->meaning);
    const std::vector<std::string> option = text_stems(value);
    const std::vector<std::string> symbol = text_stems(found->symbol);
    for (const CommandWord& w : rest) {
        if (is_input_stop_word(w.lower) || w.lower == "instead" || is_one_of(kOptionModifiers, w.lower)) continue;
        for (const std::string& stem : text_stems(w.lower))
            if (!(contains(meaning, stem) || contains(option, stem) || contains(symbol, stem)))
                return ClauseOutcome::fail("\"" + phrase_text(rest) + "\" says more than a choice of " + found->symbol +
                                           " (" + found->meaning + "): say \"set " + found->symbol + " to " + value +
                                           "\" to choose it");
    }
    return ClauseOutcome::one(new_set_action(found->symbol, std::move(value), std::nullopt));
}

namespace {

// Whether a choice's options are controllers named by their terms' letters
// ("P", "PI", "PID").
bool names_controllers(const ScreenInput& input) {
    return input.type == "choice" && !input.choices.empty() &&
           std::all_of(input.choices.begin(), input.choices.end(), [](const std::string& c) {
               return !c.empty() && c[0] == 'P' && c.find_first_not_of("PID") == std::string::npos;
           });
}

bool offers_option(const ScreenView& view, std::string_view option) {
    return std::any_of(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& in) {
        return in.type == "choice" && std::find(in.choices.begin(), in.choices.end(), option) != in.choices.end();
    });
}

// A word's pieces between its hyphens, lower case: "proportional-integral"
// is "proportional", "integral".
std::vector<std::string> hyphen_pieces(std::string_view lower) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at = lower.find('-'); at != std::string_view::npos; at = lower.find('-', from)) {
        if (at > from) out.emplace_back(lower.substr(from, at - from));
        from = at + 1;
    }
    if (from < lower.size()) out.emplace_back(lower.substr(from));
    return out;
}

}  // namespace

std::vector<CommandWord> with_options_named(std::vector<CommandWord> words, const ScreenView& view) {
    enum class Kind { Controller, Input, Feedback };
    struct Said {
        std::string_view pieces;  // the meaning's words, "-" between them
        std::string_view option;
        Kind kind;
        bool anywhere;  // the terms' own names: read on any page
    };
    static constexpr std::array<Said, 17> kSaid = {{
        {"proportional-plus-integral-plus-derivative", "PID", Kind::Controller, true},
        {"proportional-integral-derivative", "PID", Kind::Controller, true},
        {"proportional-plus-integral", "PI", Kind::Controller, true},
        {"proportional-integral", "PI", Kind::Controller, true},
        {"proportional-plus-derivative", "PD", Kind::Controller, true},
        {"proportional-derivative", "PD", Kind::Controller, true},
        {"three-term", "PID", Kind::Controller, false},
        {"proportional", "P", Kind::Controller, false},
        {"constant-acceleration", "parabola", Kind::Input, false},
        {"acceleration", "parabola", Kind::Input, false},
        {"parabolic", "parabola", Kind::Input, false},
        {"quadratic", "parabola", Kind::Input, false},
        {"constant-velocity", "ramp", Kind::Input, false},
        {"velocity", "ramp", Kind::Input, false},
        {"position", "step", Kind::Input, false},
        {"regenerative", "positive", Kind::Feedback, false},
        {"degenerative", "negative", Kind::Feedback, false},
    }};
    // The words a meaning said without its terms' names must come before:
    // "proportional control", "a velocity input", "regenerative feedback";
    // "the proportional gain" or "the velocity form" name no option.
    static constexpr std::array<std::string_view, 9> kControllerNouns = {
        "control", "controller", "controllers", "action", "mode", "type", "only", "one", "alone"};
    static constexpr std::array<std::string_view, 8> kInputNouns = {"input",   "inputs", "signal",     "reference",
                                                                    "command", "test",   "excitation", "one"};
    const bool controllers = std::any_of(view.inputs.begin(), view.inputs.end(), names_controllers);
    const auto allowed = [&](const Said& said) {
        if (said.anywhere) return true;
        return said.kind == Kind::Controller ? controllers : offers_option(view, said.option);
    };
    const auto fits_after = [&](const Said& said, std::size_t next) {
        if (said.anywhere) return true;
        if (next >= words.size()) return said.kind == Kind::Controller;
        const std::string& w = words[next].lower;
        if (said.kind == Kind::Controller)
            return is_one_of(kControllerNouns, w) || w == "," || w == ";" || w == "and" || w == "then";
        if (said.kind == Kind::Input) return is_one_of(kInputNouns, w);
        return w == "feedback";
    };
    if (view.inputs.empty() && !std::any_of(words.begin(), words.end(),
                                            [](const CommandWord& w) { return w.lower.starts_with("proportional"); }))
        return words;
    std::vector<CommandWord> out;
    out.reserve(words.size());
    for (std::size_t i = 0; i < words.size();) {
        bool replaced = false;
        const std::string_view first = std::string_view(words[i].lower).substr(0, words[i].lower.find('-'));
        for (const Said& said : kSaid) {
            if (said.pieces.substr(0, said.pieces.find('-')) != first || !allowed(said)) continue;
            const std::vector<std::string> want = hyphen_pieces(said.pieces);
            // The pieces of the words from i on, whole words only.
            std::vector<std::string> got;
            std::size_t j = i;
            while (j < words.size() && got.size() < want.size()) {
                for (std::string& piece : hyphen_pieces(words[j].lower)) got.push_back(std::move(piece));
                ++j;
            }
            if (got != want || !fits_after(said, j)) continue;
            out.push_back(CommandWord{kz::lower_text(said.option), std::string(said.option)});
            i = j;
            replaced = true;
            break;
        }
        if (!replaced) out.push_back(words[i++]);
    }
    // "a unit ramp": the option of a test input, when the page's input size
    // is 1 already (or left empty with 1 its default) and no number of the
    // command may set it; of another size, the words say more than the
    // option.
    const bool unit_size =
        std::none_of(out.begin(), out.end(), [](const CommandWord& w) { return is_plain_number(w.lower); }) &&
        std::all_of(view.inputs.begin(), view.inputs.end(), [](const ScreenInput& in) {
            return in.type == "choice" || !contains(meaning_words(in.meaning), word_stem("size")) || in.value == "1" ||
                   (in.value.empty() && in.meaning.find("(default 1)") != std::string::npos);
        });
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].lower == "unit" && unit_size && offers_option(view, out[i + 1].lower) &&
            std::any_of(kSaid.begin(), kSaid.end(),
                        [&](const Said& said) { return said.kind == Kind::Input && said.option == out[i + 1].lower; }))
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    // "P-only": the option alone, as "P only" is.
    const auto is_option = [&](const CommandWord& w) {
        return std::any_of(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& in) {
            return in.type == "choice" && std::any_of(in.choices.begin(), in.choices.end(), [&](const std::string& c) {
                       return kz::lower_text(c) == w.lower;
                   });
        });
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::vector<std::string> pieces = hyphen_pieces(out[i].lower);
        if (pieces.size() == 2 && pieces[1] == "only") {
            const CommandWord option{pieces[0], out[i].raw.substr(0, out[i].raw.find('-'))};
            if (is_option(option)) out[i] = option;
        }
    }
    return out;
}

}  // namespace kestro

// Short questions about what the window shows ("what is the collector
// current?", "where am I", "what theme is this"), answered with one sentence
// from the screen view and no action. A question this reader cannot answer
// is left to the later readers, never failed.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/pack.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

// The words that lead an input's value in a question ("at t = 4").
constexpr std::array<std::string_view, 5> kGivenWords = {"at", "for", "when", "with", "where"};
constexpr std::array<std::string_view, 9> kWhereQuestions = {
    "where am i",        "what's open",          "what is open",
    "what is this",      "what's on screen",     "what is on screen",
    "what page is this", "what am i looking at", "which capability is this"};
// "where is the closed-loop pole?" asks for a value as "what is" does; the
// exact questions of the screen ("where am i") are taken before.
// "read out" and "tell the class" are how a value is asked for in front of
// an audience.
constexpr std::array<std::string_view, 33> kQuestionPhrases = {
    "what is",       "what's",   "whats",     "what are", "how much is", "how big is", "how large is",
    "how high is",   "tell me",  "show me",   "give me",  "read me",     "say",        "what does",
    "what value is", "what was", "how much",  "how many", "what",        "value of",   "where is",
    "where's",       "wheres",   "where are", "read out", "read off",    "tell us",    "tell the class",
    "tell everyone", "read us",  "list",      "report",   "report back"};
constexpr std::array<std::string_view, 28> kQuestionFillers = {
    "?",     "to",   "be",    "on",    "at",    "now",     "out",       "set",    "here",   "come",
    "comes", "used", "equal", "shown", "right", "given",   "typed",     "equals", "screen", "are",
    "were",  "was",  "does",  "do",    "have",  "entered", "currently", "there"};
constexpr std::size_t kMostTopicWords = 6;
// The first words of a question answered yes or no ("is it stable?").
constexpr std::array<std::string_view, 3> kYesNoHeads = {"is", "are", "was"};

ClauseOutcome say(std::string sentence) { return ClauseOutcome::result({}, std::move(sentence)); }

// The end of a range a word asks for ("max", "largest" K ask the upper
// end, "min", "smallest" the lower one); empty for other words.
std::string_view range_end_word(std::string_view word) {
    static constexpr std::array<std::string_view, 7> kUpper = {"upper",   "max",      "maximum", "largest",
                                                               "highest", "greatest", "biggest"};
    static constexpr std::array<std::string_view, 6> kLower = {"lower",    "min",    "minimum",
                                                               "smallest", "lowest", "least"};
    if (is_one_of(kUpper, word)) return "upper";
    if (is_one_of(kLower, word)) return "lower";
    return {};
}

ClauseOutcome where(const ScreenView& view) {
    const std::string path = kz::join_text(view.path, " / ");
    return say("On screen: " + (path.empty() ? std::string("the home page") : path) + ".");
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool contains_all(const std::vector<std::string>& words, const std::vector<std::string>& stems) {
    return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) { return contains(words, stem); });
}

// The pieces of a symbol cut at "_": "magnitude_db" gives magnitude and db.
std::vector<std::string> symbol_parts(std::string_view symbol) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= symbol.size()) {
        const std::size_t end = std::min(symbol.find('_', start), symbol.size());
        if (end > start) out.emplace_back(symbol.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// One spelling for the words that name a unit or a variant of a value:
// decibels are "db", degrees "degree", the squared value "square", a
// discrete (sampled) one "discre", and the roots of a characteristic
// polynomial its poles.
std::string qualifier_stem(std::string stem) {
    if (stem == "root") return "pole";
    if (stem == "decibe" || stem == "decibel") return "db";
    if (stem == "deg" || stem == "°") return "degree";
    if (stem == "squared") return "square";
    if (stem == "digita" || stem == "sample" || stem == "sampled") return "discre";
    return stem;
}

// The words a value answers to: its meaning's, its symbol's pieces, and the
// variants they imply (a value "in z" is the discrete one).
std::vector<std::string> value_words(std::string_view meaning, std::string_view symbol) {
    std::vector<std::string> out;
    for (const std::string& w : meaning_words(meaning)) out.push_back(qualifier_stem(w));
    for (const std::string& part : symbol_parts(symbol)) out.push_back(qualifier_stem(word_stem(part)));
    if (contains(out, "z")) out.push_back("discre");
    return out;
}

std::vector<std::string> query_stems(WordSpan topic) {
    std::vector<std::string> out;
    for (std::string& w : content_words(topic)) {
        // "the z-domain denominator" is the denominator in z: "domain" after
        // a variable's letter names that variable, which is said already.
        if ((w == "domain" || w == "domai") && !out.empty() && out.back().size() == 1 &&
            std::isalpha(static_cast<unsigned char>(out.back().front())))
            continue;
        // So does "time" after "discrete": a discrete-time value is the discrete one.
        if (w == "time" && !out.empty() && out.back() == "discre") continue;
        out.push_back(qualifier_stem(std::move(w)));
    }
    return out;
}

// A symbol's pieces as words, without the pieces that only name a unit
// ("magnitude_db" gives "magnitude"); empty unless every piece is letters.
std::string symbol_words(std::string_view symbol) {
    std::string out;
    for (const std::string& part : symbol_parts(symbol)) {
        if (!std::all_of(part.begin(), part.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return {};
        if (part == "db" || part == "deg" || part == "rad") continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

bool has_long_word(std::string_view text) {
    std::size_t run = 0;
    for (char c : text) {
        run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

// Whether the head names more than one thing: its noun ends in "s" ("the
// eigenvalues of A", "the closed-loop poles").
bool plural(std::string_view head) {
    static constexpr std::array<std::string_view, 11> kBreaks = {"of", "at", "in",   "for",     "to",  "from",
                                                                 "on", "by", "when", "between", "with"};
    std::string noun;
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t end = head.find(' ', start);
        if (end == std::string_view::npos) end = head.size();
        const std::string word = kz::lower_text(head.substr(start, end - start));
        if (std::find(kBreaks.begin(), kBreaks.end(), word) != kBreaks.end()) break;
        if (has_long_word(word)) noun = word;
        start = end + 1;
    }
    return noun.size() > 3 && noun.back() == 's' && !noun.ends_with("ss") && !noun.ends_with("us") &&
           !noun.ends_with("is");
}

// Whether a word is a symbol as the input matching reads symbols: a
// one-character symbol as typed, a longer one in any case.
bool names_symbol_word(const CommandWord& word, std::string_view symbol) {
    if (kz::char_count(symbol) == 1) return word.raw == symbol;
    return word.lower == kz::lower_text(symbol);
}

bool is_truth(std::string_view value) { return value == "true" || value == "false"; }

// "stable", "positive definite": the adjective a truth value's symbol says.
std::string adjective(std::string_view symbol) { return symbol_words(symbol); }

// A margin on screen as a number: infinity for "∞", none for a text that is
// no number.
std::optional<double> margin_number(const ScreenValue& value) {
    if (value.value == "∞") return std::numeric_limits<double>::infinity();
    return read_decimal(value.value);
}

// "is the closed loop stable?" on a page that computed a gain and a phase
// margin: yes when both are positive (a gain margin above 1, or above 0 dB),
// no when one is not, as the Nyquist criterion reads them for an open loop
// without poles in the right half-plane; none on pages without both margins.
std::optional<std::string> stable_by_margins(const std::vector<std::string>& said, const ScreenView& view) {
    const bool unstable = contains(said, word_stem("unstable"));
    if (!contains(said, "stable") && !unstable) return std::nullopt;
    const ScreenValue* phase = nullptr;
    const ScreenValue* gain = nullptr;
    bool gain_db = false;
    for (const ScreenValue& value : view.answer_values) {
        const std::vector<std::string> words = text_stems(meaning_head(value.meaning));
        if (!contains(words, "margin")) continue;
        const bool db = contains(words, "db") || kz::lower_text(value.unit) == "db";
        if (contains(words, "phase") && !phase) phase = &value;
        if (contains(words, "gain") && (!gain || (db && !gain_db))) {
            gain = &value;
            gain_db = db;
        }
    }
    if (!phase || !gain) return std::nullopt;
    const auto pm = margin_number(*phase);
    const auto gm = margin_number(*gain);
    if (!pm || !gm) return std::nullopt;
    const bool stable = *pm > 0 && (gain_db ? *gm > 0 : *gm > 1);
    const auto told = [](const ScreenValue& value, std::string_view unit) {
        return value.value == "∞" ? std::string("infinite") : value.value + std::string(unit);
    };
    const std::string margins =
        "gain margin " + told(*gain, gain_db ? " dB" : "") + ", phase margin " + told(*phase, " degrees");
    const std::string sentence =
        stable ? "both margins are positive (" + margins + "), so the closed loop is stable"
               : "the margins are not both positive (" + margins + "), so the closed loop is unstable";
    const bool yes = stable != unstable;
    return std::string(yes ? "Yes: " : "No: ") + sentence + ", for an open loop without poles in the right half-plane.";
}

// "is the closed loop stable?" on a page whose verdict is of a state matrix
// alone (its eigenvalues): no loop is closed there, and the verdict says
// nothing of one. The refusal; none where the page's name or values say a
// loop, a feedback or margins, or where its input is a polynomial (often
// the closed loop's characteristic polynomial).
std::optional<std::string> closed_loop_unknown(const std::vector<std::string>& said, const ScreenView& view) {
    // Only stability: a pair controllable or observable stays so when a
    // loop is closed around it by state feedback or output injection.
    if (!contains(said, "stable") && !contains(said, word_stem("unstable"))) return std::nullopt;
    std::vector<std::string> given;
    for (const ScreenInput& input : view.inputs)
        for (std::string& stem : text_stems(input.meaning)) given.push_back(std::move(stem));
    if (contains(given, word_stem("polynomial"))) return std::nullopt;
    std::vector<std::string> page = text_stems(view.capability_name);
    for (const ScreenValue& value : view.answer_values)
        for (std::string& stem : text_stems(value.meaning)) page.push_back(std::move(stem));
    page.insert(page.end(), given.begin(), given.end());
    for (const std::string_view word : {"closed", "loop", "feedback", "margin", "nyquist"})
        if (contains(page, word_stem(word))) return std::nullopt;
    if (stable_by_margins(said, view)) return std::nullopt;
    const ScreenValue* verdict = nullptr;
    for (const ScreenValue& value : view.answer_values)
        if (is_truth(value.value) && !adjective(value.symbol).empty() &&
            contains(said, word_stem(adjective(value.symbol)))) {
            verdict = &value;
            break;
        }
    if (!verdict) return std::nullopt;
    return "this page's " + verdict->symbol + " (" + verdict->meaning +
           ") is of the matrix on screen, and says nothing of a closed loop: set A to the closed loop's state "
           "matrix (A - B K) to test it";
}

// The entries of a list of numbers on screen, real or complex ("[-2, -1]",
// "[0.37 - 0.18i, 0.37 + 0.18i]", "-2"), as real and imaginary parts; none
// when an entry is no such number.
std::optional<std::vector<std::pair<double, double>>> complex_entries(std::string_view text) {
    std::string plain;
    for (const char ch : text)
        if (ch != '[' && ch != ']' && ch != ' ') plain += ch;
    std::vector<std::pair<double, double>> out;
    std::size_t from = 0;
    while (from <= plain.size()) {
        const std::size_t comma = std::min(plain.find(',', from), plain.size());
        std::string entry = plain.substr(from, comma - from);
        if (entry.empty()) return std::nullopt;
        double re = 0;
        double im = 0;
        if (entry.back() == 'i') {
            entry.pop_back();
            // The sign that parts the real and the imaginary parts: the last
            // one that is neither leading nor an exponent's.
            std::size_t cut = std::string::npos;
            for (std::size_t i = entry.size(); i-- > 1;)
                if ((entry[i] == '+' || entry[i] == '-') && entry[i - 1] != 'e' && entry[i - 1] != 'E') {
                    cut = i;
                    break;
                }
            const std::string imag = cut == std::string::npos ? entry : entry.substr(cut);
            const auto i_part = read_decimal(imag == "+" || imag == "-" || imag.empty() ? imag + "1" : imag);
            if (!i_part) return std::nullopt;
            im = *i_part;
            if (cut != std::string::npos) {
                const auto r_part = read_decimal(entry.substr(0, cut));
                if (!r_part) return std::nullopt;
                re = *r_part;
            }
        } else {
            const auto r_part = read_decimal(entry);
            if (!r_part) return std::nullopt;
            re = *r_part;
        }
        out.emplace_back(re, im);
        from = comma + 1;
    }
    return out;
}

// "is the closed loop stable?" on a page that shows the closed-loop or the
// estimator's poles and no verdict (an LQR gain, a Kalman gain): yes when
// every pole lies in the left half-plane, or inside the unit circle on a
// page of discrete time; none on other pages and for the open loop.
std::optional<std::string> stable_by_poles(const std::vector<std::string>& said, const ScreenView& view) {
    const bool unstable = contains(said, word_stem("unstable"));
    if (!contains(said, "stable") && !unstable) return std::nullopt;
    if ((contains(said, "open") && contains(said, "loop")) || contains(said, "plant")) return std::nullopt;
    for (const ScreenValue& value : view.answer_values)
        if (is_truth(value.value)) return std::nullopt;
    const ScreenValue* poles = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        const std::string head = kz::lower_text(meaning_head(value.meaning));
        if (head.find("pole") == std::string::npos) continue;
        if (head.find("closed-loop") == std::string::npos && head.find("estimator") == std::string::npos) continue;
        if (poles) return std::nullopt;
        poles = &value;
    }
    if (!poles) return std::nullopt;
    const auto entries = complex_entries(poles->value);
    if (!entries || entries->empty()) return std::nullopt;
    bool discrete = contains(text_stems(view.capability_name), word_stem("discrete"));
    for (const ScreenInput& input : view.inputs)
        if (contains(text_stems(input.meaning), word_stem("discrete"))) discrete = true;
    const bool stable = std::all_of(entries->begin(), entries->end(), [&](const std::pair<double, double>& pole) {
        return discrete ? std::hypot(pole.first, pole.second) < 1 : pole.first < 0;
    });
    const std::string where = discrete ? "inside the unit circle" : "in the left half-plane";
    const std::string name = std::string(meaning_head(poles->meaning));
    const std::string shown = name + " (" + poles->value + ")";
    const std::string sentence =
        entries->size() == 1 ? "the " + shown + (stable ? " lies " : " does not lie ") + where
                             : (stable ? "every one of the " : "not every one of the ") + shown + " lies " + where;
    return std::string(stable != unstable ? "Yes: " : "No: ") + sentence + ".";
}

// "is the open loop stable?", "is the plant stable?" on a page whose values
// are those of the closed loop (the closed-loop poles, the Nyquist count of
// closed-loop poles): the page's verdict is the closed loop's, and says
// nothing of the open loop asked. The refusal; none for other questions,
// and where the verdict's own meaning says the open loop.
std::optional<std::string> other_loop_asked(WordSpan question, const ScreenView& view) {
    std::vector<std::string> said;
    for (const CommandWord& w : question)
        for (std::string& stem : text_stems(w.lower)) said.push_back(std::move(stem));
    const bool open = (contains(said, "open") && contains(said, "loop")) || contains(said, "plant") ||
                      contains(said, word_stem("uncompensated"));
    if (contains(said, "closed") && !open) return closed_loop_unknown(said, view);
    if (!open || contains(said, "closed")) return std::nullopt;
    bool closed_page = contains(text_stems(view.capability_name), "closed");
    const ScreenValue* verdict = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        if (contains(text_stems(value.meaning), "closed")) closed_page = true;
        if (!verdict && is_truth(value.value) && !adjective(value.symbol).empty() &&
            contains(said, word_stem(adjective(value.symbol))))
            verdict = &value;
    }
    // Margins tell the closed loop's stability, for an open loop they assume.
    if (!verdict && stable_by_margins(said, view))
        return std::string("the margins on this page tell whether the closed loop is stable, not the open loop");
    if (!verdict || !closed_page || contains(text_stems(verdict->meaning), "open")) return std::nullopt;
    return "this page's " + verdict->symbol + " (" + verdict->meaning +
           ") is the closed loop's, and says nothing of the open loop asked";
}

// The yes-or-no answer to "is it stable?", from a truth value whose symbol's
// words the question says, or from a verdict text that holds the word
// ("asymptotically stable"); none when no value answers.
std::optional<std::string> yes_or_no_as_said(WordSpan question, const ScreenView& view);

// "is it not observable?": the answer to the question without its "not",
// the other way round; the fact it states stays as it is.
std::optional<std::string> yes_or_no(WordSpan question, const ScreenView& view) {
    std::vector<CommandWord> plain;
    for (const CommandWord& w : question)
        if (w.lower != "not") plain.push_back(w);
    if (plain.size() == question.size()) return yes_or_no_as_said(question, view);
    std::optional<std::string> answer = yes_or_no_as_said(plain, view);
    if (!answer) return answer;
    if (answer->starts_with("Yes, ")) return "No, " + answer->substr(5);
    if (answer->starts_with("No, ")) return "Yes, " + answer->substr(4);
    if (answer->starts_with("Yes: ")) return "No: " + answer->substr(5);
    if (answer->starts_with("No: ")) return "Yes: " + answer->substr(4);
    return answer;
}

std::optional<std::string> yes_or_no_as_said(WordSpan question, const ScreenView& view) {
    std::vector<std::string> said;
    for (const CommandWord& w : question)
        for (std::string& stem : text_stems(w.lower)) said.push_back(std::move(stem));
    // "is it unstable?": the adjective after "un", whose value answers it
    // the other way round.
    std::string opposite;
    if (!question.empty()) {
        std::string last = question.back().lower;
        if (last == "?" && question.size() > 1) last = question[question.size() - 2].lower;
        if (last.size() > 4 && last.starts_with("un")) opposite = word_stem(last.substr(2));
    }
    const ScreenValue* best = nullptr;
    std::size_t best_parts = 0;
    for (const ScreenValue& value : view.answer_values) {
        if (!is_truth(value.value) || adjective(value.symbol).empty()) continue;
        std::vector<std::string> parts;
        for (const std::string& part : symbol_parts(value.symbol)) parts.push_back(word_stem(part));
        if (contains_all(said, parts) && parts.size() > best_parts) {
            best = &value;
            best_parts = parts.size();
        }
    }
    if (best) {
        const std::string adj = adjective(best->symbol);
        return best->value == "true" ? "Yes, it is " + adj + "." : "No, it is not " + adj + ".";
    }
    if (!opposite.empty())
        for (const ScreenValue& value : view.answer_values) {
            if (!is_truth(value.value) || word_stem(kz::lower_text(value.symbol)) != opposite) continue;
            const std::string adj = adjective(value.symbol);
            return value.value == "true" ? "No, it is " + adj + "." : "Yes, it is not " + adj + ".";
        }
    // A verdict in words: the question's last word in a value's text.
    if (said.empty()) return std::nullopt;
    const std::string& asked = said.back();
    // "is it marginally stable?" where the verdict is "asymptotically
    // stable": the word before the adjective is another of the verdicts the
    // meaning names ("asymptotically stable, marginally stable or
    // unstable"), so the answer is no. "is it unstable?" is no where the
    // verdict is a kind of stable.
    const std::string qualifier = said.size() > 1 ? said[said.size() - 2] : std::string();
    // "is it overdamped?", "is the system critically damped?" where a class
    // of damping is shown ("underdamped"): one class of the family asked
    // against the one on screen.
    std::string damping_asked;
    for (std::size_t i = 0; i < question.size(); ++i) {
        const std::string& w = question[i].lower;
        if (!w.ends_with("damped")) continue;
        damping_asked = (w == "damped" && i > 0) ? question[i - 1].lower + " " + w : w;
    }
    for (const ScreenValue& value : view.answer_values) {
        const std::vector<std::string> words = text_stems(value.value);
        if (words.empty() || words.size() > 3) continue;
        const std::string text = kz::lower_text(value.value);
        if (!damping_asked.empty() && text.ends_with("damped") && contains(text_stems(value.meaning), "class")) {
            static constexpr std::array<std::string_view, 4> kClasses = {"underdamped", "overdamped", "undamped",
                                                                         "critically damped"};
            if (!is_one_of(kClasses, damping_asked)) return std::nullopt;
            return (damping_asked == text ? "Yes, it is " : "No, it is ") + text + ".";
        }
        if (contains(words, asked)) {
            if (!qualifier.empty() && !contains(words, qualifier) && contains(text_stems(value.meaning), qualifier))
                return "No, it is " + text + ".";
            const bool hedged = (contains(words, "margin") || contains(words, "not")) && !contains(words, qualifier);
            return (hedged ? "It is " : "Yes, it is ") + text + ".";
        }
        if (contains(words, "un" + asked) || contains(words, word_stem("un" + asked))) return "No, it is " + text + ".";
        if (!opposite.empty() && contains(words, opposite) && contains(text_stems(value.meaning), asked))
            return "No, it is " + text + ".";
    }
    if (auto by_poles = stable_by_poles(said, view)) return by_poles;
    return stable_by_margins(said, view);
}

// The model's primary output of the open capability, when the view knows it.
std::optional<std::string> primary_symbol(const ScreenView& view) {
    if (!view.capability_ref) return std::nullopt;
    const std::size_t slash = view.capability_ref->find('/');
    if (slash == std::string::npos || view.capability_ref->substr(0, slash) != "control_systems") return std::nullopt;
    ctrl::ensure_control_model();
    const kz::ProcedureSpec* spec =
        kz::find_procedure(ctrl::control_model().procedures, std::string_view(*view.capability_ref).substr(slash + 1));
    if (!spec || spec->primary.empty()) return std::nullopt;
    return spec->primary;
}

// A reciprocal unit in words, as a sentence says it: "1/s" is "per second",
// "1/s^2" "per second squared"; a unit whose name is not listed keeps its
// symbol ("per kg"). Other units are returned as they are.
std::string reciprocal_in_words(const std::string& unit) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNames = {{
        {"s", "second"},
        {"ms", "millisecond"},
        {"us", "microsecond"},
        {"min", "minute"},
        {"h", "hour"},
        {"m", "metre"},
        {"rad", "radian"},
        {"V", "volt"},
        {"A", "ampere"},
        {"N", "newton"},
        {"W", "watt"},
        {"K", "kelvin"},
    }};
    if (!unit.starts_with("1/") || unit.size() < 3) return unit;
    std::string_view base = std::string_view(unit).substr(2);
    std::string power;
    if (const std::size_t caret = base.find('^'); caret != std::string_view::npos) {
        const std::string_view exponent = base.substr(caret + 1);
        power = exponent == "2" ? " squared" : exponent == "3" ? " cubed" : "^" + std::string(exponent);
        base = base.substr(0, caret);
    }
    // A compound denominator ("1/(V*s)") is left in symbols.
    if (base.empty() || base.find_first_of("/*() ") != std::string_view::npos) return unit;
    std::string name(base);
    for (const auto& [symbol, word] : kNames)
        if (symbol == base) name = word;
    return "per " + name + power;
}

std::string with_unit(const std::string& unit) {
    if (unit.empty()) return {};
    return unit == "%" ? unit : " " + reciprocal_in_words(unit);
}

// A unit of time, of frequency or of angle as words write it ("ms",
// "minutes", "Hz", "rpm", "radians per second"): the units the values of a
// page are counted in. A word of one letter ("in s", "in z") names the
// variable of a polynomial as often as a unit, and is no unit here.
std::optional<kz::WrittenUnit> counted_unit(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    auto unit = kz::read_written_unit(text);
    if (!unit || unit->unit.offset != 0) return std::nullopt;
    static const std::array<kz::Dimension, 4> kCounted = [] {
        std::array<kz::Dimension, 4> dims{};
        const std::array<std::string_view, 4> texts = {"s", "Hz", "rad", "rad/s"};
        for (std::size_t i = 0; i < texts.size(); ++i) dims[i] = kz::read_written_unit(texts[i])->unit.dim;
        return dims;
    }();
    if (std::find(kCounted.begin(), kCounted.end(), unit->unit.dim) == kCounted.end()) return std::nullopt;
    return unit;
}

// The unit a question asks a value in: the words after "in" ("in degrees",
// "in decibels", "in milliseconds", "in radians per second"), in one
// spelling, "dB", "degrees", "rad" or a counted unit's text ("ms", "Hz");
// none for any other words.
struct AskedUnit {
    std::string unit;
    std::size_t at = 0;     // the position of "in"
    std::size_t words = 1;  // the words of the unit after "in"
};
std::optional<AskedUnit> asked_unit(WordSpan topic) {
    static constexpr std::array<std::string_view, 2> kPercent = {"percent", "percentage"};
    for (std::size_t i = 0; i + 1 < topic.size(); ++i) {
        // "as a percentage", "as percent": a share asked in percent.
        if (topic[i].lower == "as") {
            const std::size_t a = i + 2 < topic.size() && is_a_or_an(topic[i + 1].lower) ? 1 : 0;
            if (is_one_of(kPercent, topic[i + 1 + a].lower)) return AskedUnit{"%", i, 1 + a};
        }
        if (topic[i].lower != "in") continue;
        const std::string& w = topic[i + 1].lower;
        if (w == "db" || w == "decibel" || w == "decibels") return AskedUnit{"dB", i};
        if (w == "degree" || w == "degrees" || w == "deg" || w == "\u00b0") return AskedUnit{"degrees", i};
        if (w == "radian" || w == "radians" || w == "rad") return AskedUnit{"rad", i};
        if (is_one_of(kPercent, w) || w == "%") return AskedUnit{"%", i};
        // The longest run of up to three words that writes a unit.
        for (std::size_t n = std::min<std::size_t>(3, topic.size() - i - 1); n > 0; --n)
            if (const auto unit = counted_unit(phrase_text(topic.subspan(i + 1, n))))
                return AskedUnit{unit->text, i, n};
        // A unit of a quantity no page counts in ("in kilograms", "in
        // volts"), a word of two letters at least that ends the question:
        // the value asked is not in it, and is refused in it.
        if (i + 2 == topic.size() && w.size() >= 2)
            if (const auto unit = kz::read_written_unit(w); unit && unit->unit.dim != kz::Dimension{})
                return AskedUnit{unit->text, i};
    }
    return std::nullopt;
}

// A value in one unit said in another of the same kind ("0.785 s" in "ms",
// "12.6 rad/s" in "rpm"), or an angular frequency in cycles ("rad/s" in
// "Hz"); none where the one does not follow from the other.
std::optional<double> in_other_unit(double x, const std::string& own, const std::string& asked) {
    const auto from = kz::read_written_unit(own);
    const auto to = kz::read_written_unit(asked);
    if (!from || !to || from->unit.offset != 0 || to->unit.offset != 0) return std::nullopt;
    if (from->unit.dim == to->unit.dim) return x * from->unit.factor / to->unit.factor;
    const auto angular = kz::read_written_unit("rad/s");
    const auto cycles = kz::read_written_unit("Hz");
    if (from->unit.dim == angular->unit.dim && to->unit.dim == cycles->unit.dim)
        return x * from->unit.factor / (2 * std::numbers::pi) / to->unit.factor;
    if (from->unit.dim == cycles->unit.dim && to->unit.dim == angular->unit.dim)
        return x * from->unit.factor * 2 * std::numbers::pi / to->unit.factor;
    return std::nullopt;
}

// The unit a value's meaning or symbol names, by the question reader's rule
// for a number input (`input_unit`): "in degrees", "(rad/s)", a symbol
// ending in "_deg"; and a percentage where the meaning says "(%)", decibels
// where it says "in dB".
std::string meaning_unit_of(const ScreenValue& value) {
    kz::InputSpec spec;
    spec.symbol = value.symbol;
    spec.meaning = value.meaning;
    spec.type = "number";
    static const kz::KindMap kNoKinds;
    if (const auto unit = kz::input_unit(spec, kNoKinds)) return unit->text;
    if (value.meaning.find("(%)") != std::string::npos) return "%";
    // Decibels are a level, which the unit words do not hold.
    for (const std::string_view level : {" in dB", " in decibels"})
        if (const std::size_t at = value.meaning.find(level); at != std::string::npos) {
            const std::size_t end = at + level.size();
            if (end == value.meaning.size() || !std::isalpha(static_cast<unsigned char>(value.meaning[end])))
                return "dB";
        }
    return {};
}

// The unit a value on screen is in, in the spelling of `asked_unit`: its
// unit, the unit its meaning names, or the unit its symbol ends in
// ("phase_deg", "magnitude_db"); empty for a plain number.
std::string shown_unit(const ScreenValue& value) {
    std::string unit = value.unit;
    if (unit.empty()) unit = meaning_unit_of(value);
    if (unit.empty() && kz::lower_text(value.symbol).ends_with("_db")) unit = "dB";
    const std::string lower = kz::lower_text(unit);
    if (lower == "db") return "dB";
    if (lower == "deg" || lower == "degree" || lower == "degrees" || lower == "\u00b0") return "degrees";
    if (lower == "rad") return "rad";
    return unit;
}

// A value whose meaning lists what it is by a condition ("static error
// constant of type N (Kp if 0, Kv if 1, Ka if 2)") is only the one the
// condition on screen picks: asked by another of the names ("what's Kv?" at
// N = 0), it is refused, naming the one shown. The condition is the value
// on screen whose meaning ends in the letter before the bracket ("system
// type N"); with none, a name of the list is not said at all. None when the
// question names no alternative of the list, or the one shown.
std::optional<std::string> other_alternative_asked(const ScreenValue& chosen, WordSpan topic, const ScreenView& view) {
    const std::string& meaning = chosen.meaning;
    const std::size_t open = meaning.find(" (");
    const std::size_t close = open == std::string::npos ? std::string::npos : meaning.find(')', open);
    if (close == std::string::npos || meaning.find(" if ", open) > close) return std::nullopt;
    const std::vector<std::string_view> head = blank_words(std::string_view(meaning).substr(0, open));
    if (head.empty()) return std::nullopt;
    const std::string_view letter = head.back();
    std::optional<std::string> shown;
    for (const ScreenValue& v : view.answer_values) {
        const std::vector<std::string_view> own = blank_words(v.meaning);
        if (&v != &chosen && !own.empty() && own.back() == letter) shown = v.value;
    }
    std::optional<std::string> asked, picked;
    std::string_view list = std::string_view(meaning).substr(open + 2, close - open - 2);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::vector<std::string_view> part = blank_words(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (part.size() != 3 || part[1] != "if") continue;
        const bool named =
            std::any_of(topic.begin(), topic.end(), [&](const CommandWord& w) { return w.raw == part[0]; });
        if (shown && *shown == part[2]) picked = std::string(part[0]);
        if (named) asked = std::string(part[0]);
    }
    if (!asked || (picked && *picked == *asked)) return std::nullopt;
    if (!shown || !picked) return "the page shows no " + *asked + " as such: " + value_sentence(chosen);
    return "the page shows " + *picked + " (" + std::string(letter) + " = " + *shown + "), not " + *asked + ": " +
           value_sentence(chosen);
}

// Whether a plain number on screen is a ratio of amplitudes, which decibels
// measure as 20 log10 of it: a gain, a magnitude, a norm, an absolute value
// ("|G(jw)|", "abs(z)"). A damping ratio, a rank, a variance, a time
// response's value or a real part is none: in dB it is refused.
bool amplitude_ratio(const ScreenValue& value) {
    if (value.meaning.find('|') != std::string::npos) return true;
    static constexpr std::array<std::string_view, 5> kRatios = {"gain", "magnit", "norm", "abs", "amplit"};
    const std::vector<std::string> words = value_words(value.meaning, value.symbol);
    return std::any_of(kRatios.begin(), kRatios.end(), [&](std::string_view r) { return contains(words, r); });
}

// Whether a plain number on screen is a share of a whole, said in percent as
// 100 times it ("fraction of the final value reached"); a gain, a norm or a
// count in percent is refused.
bool names_a_fraction(const ScreenValue& value) {
    const std::vector<std::string> words = value_words(value.meaning, value.symbol);
    return contains(words, "fracti") || contains(words, "share");
}

// A value on screen counted in time: its unit, or the one its meaning
// names, is a time ("s", "ms", "seconds").
bool in_seconds(const ScreenValue& value) {
    std::string unit = value.unit;
    if (unit.empty()) unit = meaning_unit_of(value);
    if (unit.empty()) return false;
    const auto written = kz::read_written_unit(unit);
    const auto second = kz::read_written_unit("s");
    return written && second && written->unit.dim == second->unit.dim;
}

// Whether the words name a value's meaning loosely: each of them is a word
// of it or shares its first five letters with one ("settle" and "settling").
bool loosely_named(const std::vector<std::string>& meaning, const std::string& word) {
    return std::any_of(meaning.begin(), meaning.end(), [&](const std::string& w) {
        return w == word || (w.size() >= 5 && word.size() >= 5 && w.compare(0, 5, word, 0, 5) == 0);
    });
}

// "when does the first peak occur?", "when does it settle?": the one value in
// seconds on screen that the words name. Words that name no value in seconds
// ("first", "response") only describe it; at least one word must name it.
std::optional<std::string> when_answer(WordSpan topic, const ScreenView& view) {
    std::vector<const ScreenValue*> times;
    std::vector<std::vector<std::string>> words;
    for (const ScreenValue& value : view.answer_values)
        if (in_seconds(value)) {
            times.push_back(&value);
            words.push_back(value_words(value.meaning, value.symbol));
        }
    std::vector<std::string> naming;
    for (const std::string& w : query_stems(topic))
        if (std::any_of(words.begin(), words.end(), [&](const auto& m) { return loosely_named(m, w); }))
            naming.push_back(w);
    if (naming.empty()) return std::nullopt;
    const ScreenValue* found = nullptr;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!std::all_of(naming.begin(), naming.end(),
                         [&](const std::string& w) { return loosely_named(words[i], w); }))
            continue;
        if (found) return std::nullopt;
        found = times[i];
    }
    if (!found) return std::nullopt;
    return value_sentence(*found);
}

// A value on screen counted in frequency: in rad/s, Hz or rpm, or with a
// meaning that names a frequency. A rate in 1/s (a pole, an integral gain)
// is none.
bool in_frequency(const ScreenValue& value) {
    static constexpr std::array<std::string_view, 5> kUnits = {"rad/s", "hz", "khz", "rpm", "rad/sec"};
    if (is_one_of(kUnits, kz::lower_text(value.unit))) return true;
    return contains(meaning_words(value.meaning), word_stem("frequency"));
}

// "at what frequency is the peak?", "at which frequency does the
// sensitivity peak?", "where does the peak gain occur?": the one value in
// frequency on screen that every word asked names ("the frequency of the
// peak" for "the peak"). Words that name another value whole ("the peak
// sensitivity", "the resonant peak") ask for the frequency of that value:
// the one frequency whose own words are all words of it ("frequency of the
// peak", "resonant frequency"). None when no one value answers: "the gain
// margin" names no frequency of its own, and the gain crossover is not it.
std::optional<std::string> frequency_answer(WordSpan topic, const ScreenView& view) {
    static constexpr std::array<std::string_view, 13> kVerbs = {
        "it", "this", "is", "are", "do", "does", "did", "occur", "occurs", "happen", "happens", "lie", "lies"};
    const std::string frequency = word_stem("frequency");
    std::vector<CommandWord> kept;
    for (const CommandWord& w : topic)
        if (!is_one_of(kVerbs, w.lower)) kept.push_back(w);
    std::vector<std::string> asked;
    for (const std::string& w : query_stems(kept))
        if (w != frequency) asked.push_back(w);
    if (asked.empty()) return std::nullopt;
    const auto names_all = [&](const std::vector<std::string>& words) {
        return std::all_of(asked.begin(), asked.end(), [&](const std::string& w) { return loosely_named(words, w); });
    };
    std::vector<const ScreenValue*> direct, of_a_value;
    for (const ScreenValue& value : view.answer_values) {
        if (!in_frequency(value)) continue;
        const std::vector<std::string> words = value_words(value.meaning, value.symbol);
        if (names_all(words)) {
            direct.push_back(&value);
            continue;
        }
        std::vector<std::string> own;
        for (const std::string& w : meaning_words(value.meaning))
            if (w != frequency && !is_input_stop_word(w)) own.push_back(w);
        if (own.empty()) continue;
        for (const ScreenValue& other : view.answer_values) {
            if (in_frequency(other)) continue;
            const std::vector<std::string> meaning = meaning_words(other.meaning);
            if (names_all(meaning) &&
                std::all_of(own.begin(), own.end(), [&](const std::string& w) { return contains(meaning, w); })) {
                of_a_value.push_back(&value);
                break;
            }
        }
    }
    if (direct.size() == 1) return value_sentence(*direct.front());
    if (direct.empty() && of_a_value.size() == 1) return value_sentence(*of_a_value.front());
    return std::nullopt;
}

// "what does y(t) tend to?", "what does the step response settle to?": the one
// value whose meaning's head is the final value ("final value of y(t)"), of
// the signal the words name when they name one. "what does y start at?"
// asks the initial value so (`end` "initial").
std::optional<std::string> limit_answer(WordSpan subject, const ScreenView& view, std::string_view end = "final") {
    std::vector<CommandWord> named;
    for (const CommandWord& w : subject)
        if (w.lower != "it" && w.lower != "this" && w.lower != "that") named.push_back(w);
    const std::vector<std::string> said = query_stems(named);
    const ScreenValue* found = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        const std::vector<std::string> head = text_stems(meaning_head(value.meaning));
        if (head.size() < 2 || head[0] != word_stem(end) || head[1] != "value") continue;
        const std::vector<std::string> words = value_words(value.meaning, value.symbol);
        if (!contains_all(words, said)) continue;
        if (found) return std::nullopt;
        found = &value;
    }
    if (!found) return std::nullopt;
    return value_sentence(*found);
}

// The things a whole number counts when its meaning names them in the
// plural ("closed-loop poles in the right half plane" valued 2): the stem of
// the plural noun; empty for any other value, a list of the things included.
std::string counted_plural(const ScreenValue& value) {
    static constexpr std::array<std::string_view, 6> kBreaks = {"of", "in", "at", "on", "for", "with"};
    if (value.value.empty() ||
        !std::all_of(value.value.begin(), value.value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::string_view noun;
    for (const std::string_view word : blank_words(meaning_head(value.meaning))) {
        if (is_one_of(kBreaks, kz::lower_text(word))) break;
        noun = word;
    }
    if (noun.size() < 3 || !noun.ends_with('s') || noun.ends_with("ss")) return {};
    const std::vector<std::string> stems = text_stems(noun);
    return stems.empty() ? std::string() : qualifier_stem(stems.back());
}

// "how many breakaway points does this locus have?": a count is answered only
// by a value whose meaning is a number of things ("number of points"), or by
// a whole number whose meaning names the things ("poles in the right half
// plane"), whose words, with those of the page's name, hold every word asked
// and one of the things counted. The list of the things themselves is never
// said for a count: a question naming a value of the page that no count
// answers is refused; one naming nothing of the page is left to the question
// reader.
ClauseOutcome count_answer(WordSpan topic, const ScreenView& view) {
    const std::vector<std::string> query = query_stems(topic);
    if (query.empty()) return ClauseOutcome::not_mine();
    const std::vector<std::string> page = query_stems(command_words(view.capability_name));
    std::vector<const ScreenValue*> counts;
    for (const ScreenValue& value : view.answer_values) {
        const std::vector<std::string> head = text_stems(meaning_head(value.meaning));
        const bool count = head.size() > 2 && head[0] == "number" && head[1] == "of";
        const std::string plural = count ? std::string() : counted_plural(value);
        if (!count && plural.empty()) continue;
        const std::vector<std::string> own = value_words(value.meaning, value.symbol);
        const bool all_said = std::all_of(query.begin(), query.end(),
                                          [&](const std::string& w) { return contains(own, w) || contains(page, w); });
        std::vector<std::string> things;
        if (count)
            for (auto it = head.begin() + 2; it != head.end(); ++it) things.push_back(qualifier_stem(*it));
        else
            things.push_back(plural);
        const bool counted = std::any_of(query.begin(), query.end(), [&](const std::string& w) {
            return !is_input_stop_word(w) && contains(things, w);
        });
        if (all_said && counted) counts.push_back(&value);
    }
    if (counts.size() == 1) return say(value_sentence(*counts.front()));
    if (counts.size() > 1) {
        std::string list;
        for (const ScreenValue* value : counts) list += (list.empty() ? "" : ", ") + value->meaning;
        return say("Which one: " + list + "?");
    }
    std::vector<std::vector<std::string>> words;
    std::vector<std::string> meanings;
    for (const ScreenValue& value : view.answer_values) {
        words.push_back(value_words(value.meaning, value.symbol));
        meanings.push_back(value.meaning);
    }
    const NameFit fit = fit_by_meaning(words, meanings, query, {});
    if (fit.candidates.empty()) return ClauseOutcome::not_mine();
    const ScreenValue& named = view.answer_values[fit.chosen ? *fit.chosen : fit.candidates.front()];
    const std::string meaning =
        kz::lower_text(named.meaning).starts_with("the ") ? named.meaning.substr(4) : named.meaning;
    return ClauseOutcome::fail("the page shows no count of the " + meaning + " (" + named.symbol +
                               "); ask for the value itself");
}

}  // namespace

std::string spoken_name(std::string_view meaning, std::string_view symbol) {
    std::string name(meaning_head(meaning));
    if (has_long_word(name)) return name;
    const std::string words = symbol_words(symbol);
    if (has_long_word(words)) return words;
    return name.empty() ? std::string(symbol) : name;
}

std::string value_sentence(const ScreenValue& value) {
    if (is_truth(value.value) && !adjective(value.symbol).empty())
        return (value.value == "true" ? "It is " : "It is not ") + adjective(value.symbol) + ".";
    const std::string name = spoken_name(value.meaning, value.symbol);
    std::string unit = value.unit;
    if (unit.empty()) unit = meaning_unit_of(value);
    if (unit == "deg") unit = "degrees";
    // "The phase", "The -3 dB bandwidth"; a formula ("(-1)^n P(-1)") or a bare symbol takes no article.
    const bool worded = has_long_word(name) && name.find_first_of("|([{") != 0;
    // A value that does not exist ("none": no crossing frequency) and an
    // infinite one are said in words, without a unit.
    if (value.value == "none") return "There is no " + name + ".";
    // A name with its own article ("the poles") keeps it.
    const bool article = kz::lower_text(name).starts_with("the ");
    std::string sentence =
        (worded ? (article ? "T" + name.substr(1) : "The " + name) : name) + (plural(name) ? " are " : " is ");
    if (value.value == "∞" || value.value == "-∞")
        sentence += value.value == "∞" ? "infinite." : "minus infinity.";
    else
        sentence += value.value + with_unit(unit) + ".";
    if (!worded) {
        const auto characters = kz::utf8_characters(sentence);
        if (!characters.empty())
            sentence = kz::upper_text(characters.front()) + sentence.substr(characters.front().size());
    }
    return sentence;
}

namespace {

// A value named as a part of a complex number: "real part of z", "imaginary
// part of the poles", "real part magnitude 4/Ts". The part's kind, whether
// the value is the part's magnitude, and the words of what it is a part of
// (empty when the meaning says none).
struct ComplexPart {
    bool real = false;
    bool magnitude = false;
    std::string owner;
};
std::optional<ComplexPart> complex_part(const ScreenValue& value) {
    const std::string head = kz::lower_text(meaning_head(value.meaning));
    ComplexPart part;
    std::string_view rest;
    if (head.starts_with("real part")) {
        part.real = true;
        rest = std::string_view(head).substr(9);
    } else if (head.starts_with("imaginary part")) {
        rest = std::string_view(head).substr(14);
    } else {
        return std::nullopt;
    }
    if (rest.starts_with(" magnitude")) {
        part.magnitude = true;
        rest.remove_prefix(10);
    }
    if (rest.starts_with(" of ")) part.owner = std::string(rest.substr(4));
    return part;
}

// "what are the poles" on a page that shows the poles only by their parts
// ("imaginary part of the poles" beside "real part magnitude 4/Ts"): the
// value the words name is a part of what they ask, which is said whole,
// from both parts, as a complex number; the real part is negative where the
// page shows its magnitude (the poles it places are stable). Empty when the
// other part is not on screen, for one part alone answers nothing asked;
// none when the words ask the part itself.
std::optional<std::string> whole_of_a_part(const ScreenValue& named, const std::vector<std::string>& query,
                                           const ScreenView& view) {
    const auto part = complex_part(named);
    if (!part || part->owner.empty()) return std::nullopt;
    static constexpr std::array<std::string_view, 5> kPartWords = {"real", "imagin", "imaginary", "part", "magnit"};
    for (const std::string& w : query)
        if (is_one_of(kPartWords, w) || w.starts_with("imag")) return std::nullopt;
    const std::vector<std::string> owner = text_stems(part->owner);
    std::vector<std::string> owner_stems;
    for (const std::string& w : owner) owner_stems.push_back(qualifier_stem(w));
    if (!contains_all(owner_stems, query)) return std::nullopt;
    // The other part: of the same thing, else the only one that names no owner.
    const ScreenValue* other = nullptr;
    const ScreenValue* unowned = nullptr;
    std::size_t unowned_count = 0;
    for (const ScreenValue& value : view.answer_values) {
        const auto p = complex_part(value);
        if (!p || p->real == part->real || &value == &named) continue;
        if (p->owner == part->owner) other = &value;
        if (p->owner.empty()) {
            unowned = &value;
            ++unowned_count;
        }
    }
    if (!other && unowned_count == 1) other = unowned;
    if (!other) return std::string();
    const ScreenValue& re_value = part->real ? named : *other;
    const ScreenValue& im_value = part->real ? *other : named;
    auto re = read_decimal(re_value.value);
    const auto im = read_decimal(im_value.value);
    if (!re || !im) return std::string();
    if (complex_part(re_value)->magnitude) re = -std::fabs(*re);
    const bool pair = plural(part->owner);
    const std::string real_text = format_number(*re);
    const std::string imag_text = format_number(std::fabs(*im));
    const std::string sign = pair ? " \u00b1 " : *im < 0 ? " - " : " + ";
    const std::string unit = re_value.unit == im_value.unit ? with_unit(im_value.unit) : std::string();
    std::string name = part->owner;
    if (!name.empty()) name = kz::upper_text(name.substr(0, 1)) + name.substr(1);
    return name + (pair ? " are " : " is ") + real_text + sign + imag_text + "i" + unit + " (real part " + real_text +
           ", imaginary part " +
           (pair      ? "\u00b1"
            : *im < 0 ? "-"
                      : "") +
           imag_text + with_unit(im_value.unit) + ").";
}

// An input's value as said back; an input left empty (an optional one the
// page runs with its default) is said to be so, never "set to" nothing.
std::string input_sentence(const ScreenInput& in) {
    if (in.value.empty()) return in.symbol + " (" + in.meaning + ") is empty on screen.";
    return in.symbol + " (" + in.meaning + ") is set to " + in.value + with_unit(in.unit) + ".";
}

// Where a choice on screen stands: "the screen shows PID", or that it is
// left empty.
std::string shown_choice(const ScreenInput& in) {
    return in.value.empty() ? in.symbol + " is empty on screen" : "the screen shows " + in.value;
}

// Whether a value's meaning says a level in percent as a word of its own:
// "2 % settling time" says 2, the "10-90 % rise time" says no 90.
bool says_level(std::string_view meaning, const std::string& level) {
    for (const std::string& mark : {level + " %", level + "%"})
        for (std::size_t p = meaning.find(mark); p != std::string::npos; p = meaning.find(mark, p + 1))
            if (p == 0 || meaning[p - 1] == ' ' || meaning[p - 1] == '(') return true;
    return false;
}

// "how long until it settles within 2%?", "when does it settle to 5
// percent?", "how long does it take to get within 2 % of the final value":
// a question of time ("how long", "when") with one number, a level in
// percent, asks the time of that level. On a page that takes the level as
// an input (a settling band) the input is set through the set reader and
// the time said from the page run with it; on a page that gives a time for
// each level, the one time whose meaning says the level and that the words
// name. None for any other question, and where no one time answers.
std::optional<ClauseOutcome> time_at_level(const std::vector<CommandWord>& asked, const ScreenView& view) {
    const bool how_long = asked.size() > 3 && asked[0].lower == "how" && asked[1].lower == "long";
    const bool when = asked.size() > 2 && asked[0].lower == "when";
    if (!how_long && !when) return std::nullopt;
    std::optional<std::size_t> at;
    std::optional<NumberRead> level;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i].lower == "=") return std::nullopt;
        auto number = parse_number_words(asked, i);
        if (!number) continue;
        if (level || number->unit != std::optional<std::string>("%")) return std::nullopt;
        at = i;
        const std::size_t words = number->words;
        level = std::move(number);
        i += words - 1;
    }
    if (!level) return std::nullopt;
    // The words of the level go: "within 2 %", "to a 5 % band", "of the
    // final value" after it.
    static constexpr std::array<std::string_view, 6> kBefore = {"within", "to", "inside", "in", "at", "of"};
    std::size_t from = *at, to = *at + level->words;
    if (from > 0 && (is_a_or_an(asked[from - 1].lower) || asked[from - 1].lower == "the")) --from;
    if (from > 0 && is_one_of(kBefore, asked[from - 1].lower)) --from;
    if (to < asked.size() && asked[to].lower == "band") ++to;
    std::vector<CommandWord> topic(asked.begin() + (how_long ? 2 : 1),
                                   asked.begin() + static_cast<std::ptrdiff_t>(from));
    topic.insert(topic.end(), asked.begin() + static_cast<std::ptrdiff_t>(to), asked.end());
    // The input of the level counts in percent and shares a word with the
    // question ("settling band" for "settles"): a percent overshoot is no
    // level of settling.
    const std::vector<std::string> named = query_stems(topic);
    const ScreenInput* band = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "number" ||
            (input.meaning.find('%') == std::string::npos && input.meaning.find("percent") == std::string::npos))
            continue;
        // A time asked for its level ("settling time (2 %)") is no level.
        if (in_seconds(ScreenValue{input.symbol, input.meaning, input.value, input.unit, {}})) continue;
        const std::vector<std::string> own = meaning_words(input.meaning);
        if (std::none_of(named.begin(), named.end(), [&](const std::string& w) { return loosely_named(own, w); }))
            continue;
        if (band) return std::nullopt;
        band = &input;
    }
    ScreenView after = view;
    std::optional<Action> setting;
    if (band) {
        Clause set = {{"set", "set"}, {kz::lower_text(band->symbol), band->symbol}, {"to", "to"}};
        set.insert(set.end(), asked.begin() + static_cast<std::ptrdiff_t>(*at),
                   asked.begin() + static_cast<std::ptrdiff_t>(*at + level->words));
        ClauseOutcome set_band = read_set(set, view);
        if (set_band.is_failure()) return set_band;
        if (!set_band.is_result() || set_band.actions.size() != 1) return std::nullopt;
        setting = std::move(set_band.actions.front());
        apply_to_screen_view(after, *setting);
    }
    if (after.dirty && (band || after.answer_values.empty())) refresh_screen_view(after);
    if (after.answer_state == "refused") return std::nullopt;
    if (!band)
        after.answer_values.erase(
            std::remove_if(after.answer_values.begin(), after.answer_values.end(),
                           [&](const ScreenValue& v) { return !says_level(v.meaning, level->text); }),
            after.answer_values.end());
    auto answer = when_answer(topic, after);
    if (!answer) return std::nullopt;
    std::vector<Action> actions;
    if (setting) actions.push_back(std::move(*setting));
    return ClauseOutcome::result(std::move(actions), std::move(*answer));
}

}  // namespace

bool ends_in_asked_unit(WordSpan words) {
    const std::optional<AskedUnit> unit = asked_unit(words);
    return unit && unit->at + 1 + unit->words == words.size();
}

// "what's the integral time with a dead time of 2 s?", "what is Ti if the
// ultimate period is 6 s?", "is it stable with K = 0.5?": an input of the
// page named after "with", "if", "when" or "for", and its value ending the
// question (before `end`), is set as "set the dead time to 2 s" sets it; the
// rest is answered from the page run with it. None when the question
// supposes no input so.
static std::optional<ClauseOutcome> answer_supposing(WordSpan clause, std::size_t end, const ScreenView& view) {
    static constexpr std::array<std::string_view, 4> kSupposing = {"with", "if", "when", "for"};
    static constexpr std::array<std::string_view, 6> kValueJoins = {"of", "is", "was", "were", "be", "="};
    for (std::size_t given = 2; given + 3 <= end; ++given) {
        if (!is_one_of(kSupposing, clause[given].lower)) continue;
        std::size_t join = given + 1;
        while (join < end && !is_one_of(kValueJoins, clause[join].lower)) ++join;
        if (join + 1 >= end || join == given + 1) return std::nullopt;
        const auto number = parse_number_words(clause, join + 1);
        if (!number || join + 1 + number->words != end) return std::nullopt;
        Clause setting = {CommandWord{"set", "set"}};
        setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(given + 1),
                       clause.begin() + static_cast<std::ptrdiff_t>(join));
        setting.push_back(CommandWord{"to", "to"});
        setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(join + 1),
                       clause.begin() + static_cast<std::ptrdiff_t>(end));
        ClauseOutcome set = read_set(setting, view);
        if (!set.is_result() || set.actions.size() != 1 || !set.actions.front().is<act::Set>()) return std::nullopt;
        std::vector<CommandWord> rest(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(given));
        ScreenView after = view;
        apply_to_screen_view(after, set.actions.front());
        ClauseOutcome answer = answer_from_screen(rest, after);
        if (!answer.is_result() || !answer.say) return std::nullopt;
        answer.actions.insert(answer.actions.begin(), std::move(set.actions.front()));
        return answer;
    }
    return std::nullopt;
}

namespace {

// A bound a value is compared with: the words that say the comparison,
// whether the value must be above the bound (else below it), and whether
// the bound itself counts.
struct Comparison {
    std::string_view phrase;
    bool above = true;
    bool inclusive = false;
};
constexpr std::array<Comparison, 26> kComparisons = {{
    {"above", true, false},
    {"over", true, false},
    {"greater than", true, false},
    {"more than", true, false},
    {"bigger than", true, false},
    {"larger than", true, false},
    {"higher than", true, false},
    {"at least", true, true},
    {"no less than", true, true},
    {"not less than", true, true},
    {">", true, false},
    {">=", true, true},
    {"below", false, false},
    {"under", false, false},
    {"less than", false, false},
    {"smaller than", false, false},
    {"lower than", false, false},
    {"at most", false, true},
    {"no more than", false, true},
    {"not more than", false, true},
    {"<", false, false},
    {"<=", false, true},
    {"beyond", true, false},
    {"short of", false, false},
    {"shorter than", false, false},
    {"longer than", true, false},
}};

// The one number a sentence of a value says after its last " is " ("The
// phase margin is -12.9972 degrees.") or an input's after "is set to", with
// the unit written after it; none for a list, a text or several values.
std::optional<std::pair<double, std::string>> said_value(std::string_view sentence) {
    if (!sentence.ends_with(".")) return std::nullopt;
    // An input's value: "zeta (damping ratio (>= 0)) is set to 0.5."
    const std::size_t set = sentence.find(" is set to ");
    if (!sentence.starts_with("The ") && set == std::string_view::npos) return std::nullopt;
    const std::size_t is = set != std::string_view::npos ? set + 7 : sentence.rfind(" is ");
    if (is == std::string_view::npos) return std::nullopt;
    std::string_view rest = sentence.substr(is + 4);
    rest.remove_suffix(1);
    const std::size_t blank = rest.find(' ');
    std::string number(rest.substr(0, blank));
    std::string unit = blank == std::string_view::npos ? std::string() : std::string(rest.substr(blank + 1));
    if (number.ends_with("%")) {
        number.pop_back();
        if (!unit.empty()) return std::nullopt;
        unit = "%";
    }
    if (number == "\u221e" || (number == "infinite" && unit.empty()))
        return std::pair{std::numeric_limits<double>::infinity(), unit};
    const auto x = read_decimal(number);
    if (!x || unit.find_first_of("0123456789[],") != std::string::npos) return std::nullopt;
    return std::pair{*x, unit};
}

// A unit in one spelling: degrees and decibels as `shown_unit` writes
// them, seconds as "s", other units as they are.
std::string unit_spelling(std::string_view unit) {
    const std::string lower = kz::lower_text(unit);
    if (lower == "db" || lower == "decibel" || lower == "decibels") return "dB";
    if (lower == "deg" || lower == "degree" || lower == "degrees" || lower == "\u00b0") return "degrees";
    if (lower == "second" || lower == "seconds") return "s";
    return std::string(unit);
}

// "is the phase margin above 30 degrees?", "is the overshoot under 10 %",
// "is it at least 0.5": a value named as "what is ..." names it, compared
// with the bound said last, is answered yes or no with the value on screen.
// A bound in a unit the value is not in, and not converted to it, is
// refused; a name that is no one number on screen leaves the question.
std::optional<ClauseOutcome> comparison_answer(WordSpan asked, ScreenView& view) {
    if (view.view != "capability" || asked.size() < 4 || !is_one_of(kYesNoHeads, asked[0].lower)) return std::nullopt;
    for (std::size_t k = 2; k + 1 < asked.size(); ++k) {
        for (const Comparison& comparison : kComparisons) {
            const auto at = find_phrase(asked.subspan(k), comparison.phrase);
            if (!at || *at != 0) continue;
            const std::size_t length =
                static_cast<std::size_t>(std::count(comparison.phrase.begin(), comparison.phrase.end(), ' ')) + 1;
            const std::size_t from = k + length;
            if (from >= asked.size()) continue;
            std::optional<NumberRead> bound = parse_number_words(asked, from);
            if (!bound) continue;
            std::string bound_unit = bound->unit ? unit_spelling(*bound->unit) : std::string();
            // Decibels are a level, which the unit words do not hold.
            if (!bound->unit && from + bound->words + 1 == asked.size() && unit_spelling(asked.back().lower) == "dB") {
                bound_unit = "dB";
                ++bound->words;
            }
            if (from + bound->words < asked.size()) {
                take_written_unit(asked, from, *bound, asked.size());
                if (bound->unit) bound_unit = unit_spelling(*bound->unit);
            }
            if (from + bound->words != asked.size()) return std::nullopt;
            // "is it stable with K above 2": a bound inside a supposition or
            // a condition compares no value on screen.
            static constexpr std::array<std::string_view, 9> kConditions = {"with",  "for",   "if",    "when", "while",
                                                                            "given", "using", "where", "="};
            if (std::any_of(asked.begin() + 1, asked.begin() + static_cast<std::ptrdiff_t>(k),
                            [](const CommandWord& w) { return is_one_of(kConditions, w.lower); }))
                return std::nullopt;
            std::vector<CommandWord> question = {{"what", "what"}, {"is", "is"}};
            question.insert(question.end(), asked.begin() + 1, asked.begin() + static_cast<std::ptrdiff_t>(k));
            // An angle compares only within the turn it is read in (-190
            // degrees is 170 degrees), so whether one is above a bound in
            // degrees depends on how the page wraps it: such a question is
            // left to the readers after this one.
            if (bound_unit == "degrees" || bound_unit == "rad") return std::nullopt;
            ScreenView trial = view;
            ClauseOutcome answer = answer_from_screen(question, trial);
            // A level asks for the value in it, where the value named is not
            // in it already or the page has it both ways ("the gain margin"
            // as a ratio and in dB).
            if (bound_unit == "dB") {
                const auto plain = answer.is_result() && answer.say ? said_value(*answer.say) : std::nullopt;
                if (!plain || unit_spelling(plain->second) != bound_unit) {
                    question.push_back({"in", "in"});
                    question.push_back({kz::lower_text(bound_unit), bound_unit});
                    trial = view;
                    answer = answer_from_screen(question, trial);
                }
            }
            // "is the phase margin above 30 dB": the value is in no such unit.
            if (answer.is_failure()) return answer;
            if (!answer.is_result() || !answer.actions.empty() || !answer.say) return std::nullopt;
            // A name that fits several values ("Which one: ...") compares none
            // of them; the question is left to the readers after this one.
            if (answer.say->starts_with("Which one")) return std::nullopt;
            // The sentence must be about what was named: each word of the
            // name but small words and pronouns is a word of it.
            const std::vector<std::string> told = text_stems(*answer.say);
            for (std::size_t w = 1; w < k; ++w) {
                const std::string& word = asked[w].lower;
                if (is_input_stop_word(word) || word == "it" || word == "this" || word == "that" ||
                    !has_letter_or_digit(word))
                    continue;
                for (const std::string& stem : text_stems(word))
                    if (!contains(told, stem)) return std::nullopt;
            }
            const auto value = said_value(*answer.say);
            if (!value) return std::nullopt;
            double x = value->first;
            const std::string shown = unit_spelling(value->second);
            if (!bound_unit.empty() && bound_unit != shown) {
                const auto converted = shown.empty() ? std::nullopt : in_other_unit(x, shown, bound_unit);
                if (!converted)
                    return ClauseOutcome::fail(
                        "the bound " + phrase_text(asked.subspan(from)) +
                        " is not in the unit of the value: " + answer.say->substr(0, answer.say->size() - 1));
                x = *converted;
                // The value is said in the bound's unit, as "what is ... in
                // ms" says it, where the question reader spells that unit.
                std::vector<CommandWord> in_unit = question;
                in_unit.push_back({"in", "in"});
                for (std::size_t w = from + 1; w < from + bound->words; ++w) in_unit.push_back(asked[w]);
                ScreenView again = view;
                ClauseOutcome restated = answer_from_screen(in_unit, again);
                if (restated.is_result() && restated.actions.empty() && restated.say)
                    if (const auto said = said_value(*restated.say);
                        said && unit_spelling(said->second) == bound_unit) {
                        answer = std::move(restated);
                        x = said->first;
                    }
            }
            const double b = bound->value;
            // A plain bound of at most 1 beside a percentage ("is the
            // overshoot under 0.2?") may be the fraction (20 %) as well as
            // the percentage itself: the one reading would answer yes and the
            // other no, so neither is answered.
            if (bound_unit.empty() && shown == "%" && b != 0 && std::fabs(b) <= 1)
                return ClauseOutcome::fail("the bound " + phrase_text(asked.subspan(from)) +
                                           " may be a fraction or a percentage: say it with its unit (\"" +
                                           format_number(100 * b) + " %\" or \"" + format_number(b) +
                                           " %\"): " + answer.say->substr(0, answer.say->size() - 1));
            const bool yes = comparison.above ? (x > b || (comparison.inclusive && x == b))
                                              : (x < b || (comparison.inclusive && x == b));
            std::string sentence = *answer.say;
            if (sentence.starts_with("The ")) sentence[0] = 't';
            // An input said with its meaning ("zeta (damping ratio (>= 0)) is
            // set to 0.5.") is said by its symbol alone, without the numbers
            // of its meaning.
            if (const std::size_t set = sentence.find(" is set to "), open = sentence.find(" (");
                set != std::string::npos && open != std::string::npos && open < set)
                sentence = sentence.substr(0, open) + sentence.substr(set);
            return say(std::string(yes ? "Yes: " : "No: ") + sentence);
        }
    }
    return std::nullopt;
}

}  // namespace

ClauseOutcome read_comparison(WordSpan clause, ScreenView& view) {
    std::vector<CommandWord> asked;
    for (const CommandWord& w : clause)
        if (w.lower != "?") asked.push_back(w);
    // "does it overshoot?", "will the step response overshoot": whether the
    // overshoot on screen is above zero.
    static constexpr std::array<std::string_view, 4> kDoes = {"does", "do", "will", "would"};
    if (asked.size() >= 3 && asked.size() <= 5 && is_one_of(kDoes, asked[0].lower) &&
        (asked.back().lower == "overshoot" || asked.back().lower == "overshoots")) {
        const std::vector<CommandWord> question = {
            {"is", "is"}, {"the", "the"}, {"overshoot", "overshoot"}, {"above", "above"}, {"0", "0"}};
        if (auto compared = comparison_answer(question, view)) return std::move(*compared);
        return ClauseOutcome::not_mine();
    }
    // "is the gain margin positive?", "is the real part negative": its sign,
    // compared with zero.
    if (asked.size() >= 3 && is_one_of(kYesNoHeads, asked[0].lower) &&
        (asked.back().lower == "positive" || asked.back().lower == "negative")) {
        std::vector<CommandWord> question(asked.begin(), asked.end() - 1);
        question.push_back(asked.back().lower == "positive" ? CommandWord{"above", "above"}
                                                            : CommandWord{"below", "below"});
        question.push_back({"0", "0"});
        if (auto compared = comparison_answer(question, view)) return std::move(*compared);
        return ClauseOutcome::not_mine();
    }
    if (auto compared = comparison_answer(asked, view)) return std::move(*compared);
    return ClauseOutcome::not_mine();
}

ClauseOutcome answer_from_screen(WordSpan clause, ScreenView& view) {
    std::vector<CommandWord> asked;
    for (const CommandWord& w : clause)
        if (w.lower != "?") asked.push_back(w);

    // "(I'm curious) at what frequency the peak sits", "(I wonder) what
    // angle the poles make": a question in the order of a statement, its
    // preposition first, is asked as "what frequency does the peak sit
    // at": the subject begins at its article or pronoun.
    {
        static constexpr std::array<std::string_view, 5> kFronted = {"at", "in", "for", "with", "by"};
        static constexpr std::array<std::string_view, 8> kSubjects = {"the", "this", "these", "that",
                                                                      "it",  "its",  "my",    "our"};
        static constexpr std::array<std::string_view, 10> kVerbsOfAsking = {"do",  "does", "did",  "is",    "are",
                                                                            "was", "were", "will", "would", "can"};
        std::vector<CommandWord> question = asked;
        if (question.size() > 4 && is_one_of(kFronted, question[0].lower) &&
            (question[1].lower == "what" || question[1].lower == "which")) {
            question.push_back(question.front());
            question.erase(question.begin());
            if (std::any_of(question.begin(), question.end(),
                            [](const CommandWord& w) { return is_one_of(kVerbsOfAsking, w.lower); })) {
                ClauseOutcome answer = answer_from_screen(question, view);
                if (answer.is_result() && answer.actions.empty() && answer.say) return answer;
            }
        }
        const bool statement_order =
            question.size() > 3 && (question[0].lower == "what" || question[0].lower == "which") &&
            !is_one_of(kSubjects, question[1].lower) &&
            std::none_of(question.begin(), question.end(),
                         [](const CommandWord& w) { return is_one_of(kVerbsOfAsking, w.lower); });
        if (statement_order)
            for (std::size_t d = 2; d + 1 < question.size(); ++d) {
                // The value's name before the subject is words of a name
                // alone: "what integral time comes out of the plant" has
                // its verb there, and is no question of this order.
                if (!is_one_of(kSubjects, question[d].lower)) {
                    if (is_input_stop_word(question[d].lower) || is_one_of(kQuestionFillers, question[d].lower) ||
                        !has_letter_or_digit(question[d].lower))
                        break;
                    continue;
                }
                question.insert(question.begin() + static_cast<std::ptrdiff_t>(d), CommandWord{"does", "does"});
                ClauseOutcome answer = answer_from_screen(question, view);
                if (answer.is_result() && answer.actions.empty() && answer.say) return answer;
                break;
            }
    }
    if (std::find(kWhereQuestions.begin(), kWhereQuestions.end(), joined_lower(asked)) != kWhereQuestions.end())
        return where(view);

    // "what multiplies e[k-2]?": the coefficient of the term named, when the
    // page gives one; no other value is what multiplies it.
    static constexpr std::array<std::string_view, 2> kMultiplies = {"multiplies", "multiply"};
    if (view.view == "capability" && asked.size() > 2 && (asked[0].lower == "what" || asked[0].lower == "which") &&
        is_one_of(kMultiplies, asked[1].lower)) {
        std::vector<CommandWord> question = {
            {"what", "what"}, {"is", "is"}, {"the", "the"}, {"coefficient", "coefficient"}, {"of", "of"}};
        question.insert(question.end(), asked.begin() + 2, asked.end());
        ClauseOutcome answer = answer_from_screen(question, view);
        if (answer.is_result() && answer.say) return answer;
        return ClauseOutcome::not_mine();
    }

    // "what's the phase at this frequency?", "the gain at the current w": a
    // place said by "this" or "the current" and words of an input of the
    // page is that input as it stands, so the value asked is the one on
    // screen. Two inputs the words fit alike ("frequency") are both on
    // screen as they stand, so either will do.
    if (view.view == "capability" && asked.size() > 3) {
        static constexpr std::array<std::string_view, 2> kPlaces = {"at", "for"};
        static constexpr std::array<std::string_view, 3> kNow = {"current", "present", "given"};
        for (std::size_t p = asked.size() - 2; p > 0; --p) {
            if (!is_one_of(kPlaces, asked[p].lower)) continue;
            std::size_t name = p + 1;
            if (asked[name].lower == "this") {
                ++name;
            } else {
                if (asked[name].lower == "the") ++name;
                if (name >= asked.size() || !is_one_of(kNow, asked[name].lower)) break;
                ++name;
            }
            if (name >= asked.size() || match_input(view.inputs, WordSpan(asked).subspan(name)).none()) break;
            asked.resize(p);
            return answer_from_screen(asked, view);
        }
    }

    // "what is the most phase lead?", "what's the largest lead?": a word of
    // the most asks for a value the page calls the maximum, when no value
    // on screen holds the word itself.
    static constexpr std::array<std::string_view, 5> kMostWords = {"most", "largest", "biggest", "greatest", "highest"};
    const auto values_hold = [&](std::string_view word) {
        return std::any_of(view.answer_values.begin(), view.answer_values.end(), [&](const ScreenValue& v) {
            const std::vector<std::string> meaning = intent_detail::text_stems(v.meaning);
            const std::vector<std::string> stems = intent_detail::text_stems(word);
            return !stems.empty() && contains(meaning, stems.front());
        });
    };
    for (std::size_t i = 1; i + 1 < asked.size(); ++i) {
        if (!is_one_of(kMostWords, asked[i].lower) || values_hold(asked[i].lower) || !values_hold("maximum")) continue;
        std::vector<CommandWord> maximum = asked;
        maximum[i] = CommandWord{"maximum", "maximum"};
        ClauseOutcome answer = answer_from_screen(maximum, view);
        if (answer.is_result() && answer.say) return answer;
        break;
    }

    // "what is the output at t = 4?": an input of the open page given a value
    // in the question is set first, and the rest is answered from the page
    // run again with it, not handed to the question reader.
    if (view.view == "capability" && longest_leading_phrase(clause, kQuestionPhrases)) {
        for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
            if (clause[i + 1].lower != "=") continue;
            const auto input = std::find_if(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& in) {
                return names_symbol_word(clause[i], in.symbol);
            });
            const auto number = parse_number_words(clause, i + 2);
            if (input == view.inputs.end() || !number) continue;
            auto checked = check_set_value(view, *input, *number);
            if (auto* message = std::get_if<std::string>(&checked)) return ClauseOutcome::fail(std::move(*message));
            auto& value = std::get<SetValue>(checked);
            if (!value.unit)
                if (auto refusal = bound_refusal(view, *input, std::strtod(value.value.c_str(), nullptr), value.value))
                    return ClauseOutcome::fail(std::move(*refusal));
            Action set = new_set_action(input->symbol, std::move(value.value), std::move(value.unit));
            std::size_t from = i;
            if (from > 0 && is_one_of(kGivenWords, clause[from - 1].lower)) --from;
            std::vector<CommandWord> rest(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(from));
            rest.insert(rest.end(), clause.begin() + static_cast<std::ptrdiff_t>(i + 2 + number->words), clause.end());
            ScreenView after = view;
            apply_to_screen_view(after, set);
            ClauseOutcome answer = answer_from_screen(rest, after);
            if (!answer.is_result() || !answer.say) return ClauseOutcome::not_mine();
            answer.actions.insert(answer.actions.begin(), std::move(set));
            return answer;
        }
        std::size_t end = clause.size();
        while (end > 0 && clause[end - 1].lower == "?") --end;
        if (auto supposed = answer_supposing(clause, end, view)) return std::move(*supposed);
    }

    // "what is the output at 2 s?", "the phase at 3 Hz?": a quantity with its
    // unit said last, after "at", moves the page's time or frequency variable
    // its unit fits, and the rest is answered from the page run again with
    // it. A quantity no such input takes leaves the question to the others.
    // The unit the value is asked in may come after the quantity ("the
    // magnitude at 3 rad/s in dB"): it stays with the words asked.
    std::size_t qualifier = 0;
    if (asked.size() > 5 && asked[asked.size() - 2].lower == "in" && !is_plain_number(asked.back().lower))
        qualifier = 2;
    if (view.view == "capability" && asked.size() > 3 + qualifier) {
        const std::size_t n = asked.size() - qualifier;
        for (std::size_t i = n - 2; i > 0; --i) {
            if (asked[i].lower != "at") continue;
            const auto number = parse_number_words(asked, i + 1);
            if (!number || !number->unit || i + 1 + number->words != n) break;
            const Clause look(asked.begin() + static_cast<std::ptrdiff_t>(i),
                              asked.begin() + static_cast<std::ptrdiff_t>(n));
            ClauseOutcome setting = read_set(look, view);
            if (!setting.is_result() || setting.actions.size() != 1 || !setting.actions.front().get_if<act::Set>())
                break;
            std::vector<CommandWord> rest(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(i));
            rest.insert(rest.end(), asked.begin() + static_cast<std::ptrdiff_t>(n), asked.end());
            ScreenView after = view;
            apply_to_screen_view(after, setting.actions.front());
            // The values asked are those of the page run again: an input the
            // words also fit ("the state" and the initial state) is not it.
            refresh_screen_view(after);
            if (after.answer_state == "refused") break;
            ClauseOutcome answer = answer_from_screen(rest, after);
            if (!answer.is_result() || !answer.say || !answer.actions.empty()) break;
            answer.actions.insert(answer.actions.begin(), std::move(setting.actions.front()));
            return answer;
        }
    }

    // The answer of inputs this command changed, computed again when a clause asks for it.
    const auto recompute = [&] {
        if (view.dirty && view.answer_values.empty() && view.answer_state.empty()) refresh_screen_view(view);
    };

    // "how long until it settles within 2%?", "when does it settle to 5
    // percent?": a time asked with a level in percent is the time of that
    // level, when its question names one time alone.
    if (view.view == "capability")
        if (auto timed = time_at_level(asked, view)) return std::move(*timed);

    // Data in a question ("what overshoot does a damping ratio of 0.5 give?")
    // asks for another computation than the one on screen.
    const bool data = std::any_of(asked.begin(), asked.end(),
                                  [](const CommandWord& w) { return is_plain_number(w.lower) || w.lower == "="; });
    if (view.view == "capability" && !asked.empty() && !data) {
        // "how wide is the bandwidth?": a question of size asks for the value, as "what is" does.
        static constexpr std::array<std::string_view, 12> kSizes = {"wide", "long", "big",  "large", "high",  "fast",
                                                                    "far",  "deep", "tall", "low",   "small", "strong"};
        static constexpr std::array<std::string_view, 3> kBeing = {"is", "are", "was"};
        if (asked.size() > 3 && asked[0].lower == "how" && is_one_of(kSizes, asked[1].lower) &&
            is_one_of(kBeing, asked[2].lower)) {
            std::vector<CommandWord> question = {{"what", "what"}, {"is", "is"}};
            question.insert(question.end(), asked.begin() + 3, asked.end());
            return answer_from_screen(question, view);
        }
        // "what damping ratio do these peaks give?": the value named between
        // "what" and "do", which the inputs on screen give.
        static constexpr std::array<std::string_view, 3> kDo = {"do", "does", "did"};
        static constexpr std::array<std::string_view, 9> kGiving = {"give",    "yield", "produce", "imply", "mean",
                                                                    "predict", "get",   "have",    "result"};
        // "what's the most phase lead this gives?", "what is the gain it can
        // give us?", "what's the bandwidth we get": a question of a value with
        // a clause of the page giving it after the name; the clause names
        // nothing and goes.
        {
            static constexpr std::array<std::string_view, 7> kGivers = {"this", "it",   "that", "we",
                                                                        "you",  "they", "these"};
            static constexpr std::array<std::string_view, 7> kModals = {"can",    "could", "will", "would",
                                                                        "should", "may",   "might"};
            static constexpr std::array<std::string_view, 20> kGives = {
                "give",    "gives",    "gave",    "yield",    "yields", "produce", "produces",
                "provide", "provides", "get",     "gets",     "got",    "offer",   "offers",
                "achieve", "achieves", "deliver", "delivers", "allow",  "allows"};
            static constexpr std::array<std::string_view, 3> kTo = {"us", "me", "you"};
            std::size_t end = asked.size();
            if (end > 0 && is_one_of(kTo, asked[end - 1].lower)) --end;
            if (end > 3 && is_one_of(kGives, asked[end - 1].lower)) {
                std::size_t giver = end - 2;
                if (giver > 2 && is_one_of(kModals, asked[giver].lower)) --giver;
                const bool opener =
                    longest_leading_phrase(asked, kQuestionPhrases).has_value() &&
                    (asked[0].lower == "what" || asked[0].lower == "what's" || asked[0].lower == "whats");
                if (opener && giver > 2 && is_one_of(kGivers, asked[giver].lower)) {
                    std::vector<CommandWord> question(asked.begin(),
                                                      asked.begin() + static_cast<std::ptrdiff_t>(giver));
                    ClauseOutcome answer = answer_from_screen(question, view);
                    if (answer.is_result() && answer.say) return answer;
                }
            }
        }
        // "how much lead does this give at most?", "how much phase lead do we
        // get?": the amount named after "how much", which the page gives; "at
        // most" or "at best" asks for its largest value.
        if (asked.size() > 4 && asked[0].lower == "how" && asked[1].lower == "much") {
            static constexpr std::array<std::string_view, 4> kDoOrIs = {"do", "does", "did", "is"};
            static constexpr std::array<std::string_view, 4> kMost = {"most", "best", "maximum", "max"};
            const auto verb = std::find_if(asked.begin() + 2, asked.end(),
                                           [](const CommandWord& w) { return is_one_of(kDoOrIs, w.lower); });
            auto last = asked.end();
            bool most = false;
            if (last - asked.begin() > 4 && (last - 2)->lower == "at" && is_one_of(kMost, (last - 1)->lower)) {
                last -= 2;
                most = true;
            } else if (last - asked.begin() > 5 && (last - 3)->lower == "at" && (last - 2)->lower == "the" &&
                       is_one_of(kMost, (last - 1)->lower)) {
                last -= 3;
                most = true;
            }
            const bool there =
                verb != asked.end() && verb->lower == "is" && last - verb == 2 && (verb + 1)->lower == "there";
            const bool gives = verb != asked.end() && verb < last && verb->lower != "is" &&
                               (last - verb == 3 || last - verb == 4) && is_one_of(kGiving, (last - 1)->lower);
            if (verb > asked.begin() + 2 && (there || gives)) {
                std::vector<CommandWord> question = {{"what", "what"}, {"is", "is"}, {"the", "the"}};
                if (most) question.push_back({"maximum", "maximum"});
                question.insert(question.end(), asked.begin() + 2, verb);
                return answer_from_screen(question, view);
            }
        }
        // "what did we get?", "what does it come out to?", "what did it
        // give?": the result the page computed, as "what is the answer" asks.
        {
            static constexpr std::array<std::string_view, 6> kSubjects = {"it", "we", "you", "this", "that", "i"};
            static constexpr std::array<std::string_view, 11> kResults = {
                "get",         "give",        "give us", "yield",        "produce", "come out",
                "come out to", "come out as", "find",    "come up with", "work out"};
            if (asked.size() > 3 && asked[0].lower == "what" && is_one_of(kDo, asked[1].lower) &&
                is_one_of(kSubjects, asked[2].lower)) {
                std::string rest;
                for (std::size_t i = 3; i < asked.size(); ++i) rest += (rest.empty() ? "" : " ") + asked[i].lower;
                if (is_one_of(kResults, rest)) {
                    const std::vector<CommandWord> question = {
                        {"what", "what"}, {"is", "is"}, {"the", "the"}, {"answer", "answer"}};
                    return answer_from_screen(question, view);
                }
            }
        }
        const auto does =
            std::find_if(asked.begin() + 1, asked.end(), [](const CommandWord& w) { return is_one_of(kDo, w.lower); });
        if ((asked[0].lower == "what" || asked[0].lower == "which") && does != asked.end() &&
            does > asked.begin() + 1 && asked.size() > 3 && is_one_of(kGiving, asked.back().lower)) {
            std::vector<CommandWord> question = {{"what", "what"}, {"is", "is"}};
            question.insert(question.end(), asked.begin() + 1, does);
            return answer_from_screen(question, view);
        }
        // "what angle do the poles make with the negative real axis?", "which
        // frequency does the peak sit at?": the value named between "what"
        // and "do", with another verb after its subject, when the value said
        // for it holds every word after "do" but one (the verb), and they
        // hold no number: words of another thing ("what damping does the
        // closed loop show") answer nothing here.
        if ((asked[0].lower == "what" || asked[0].lower == "which") && does != asked.end() &&
            does > asked.begin() + 1 && asked.end() - does > 2) {
            std::vector<std::string> rest;
            bool number = false;
            for (auto w = does + 1; w != asked.end(); ++w) {
                if (is_plain_number(w->lower) || w->lower == "=") number = true;
                if (!is_input_stop_word(w->lower) && has_letter_or_digit(w->lower) &&
                    !is_one_of(kQuestionFillers, w->lower))
                    for (std::string& stem : intent_detail::text_stems(w->lower)) rest.push_back(std::move(stem));
            }
            if (!number && !rest.empty()) {
                std::vector<CommandWord> question = {{"what", "what"}, {"is", "is"}};
                question.insert(question.end(), asked.begin() + 1, does);
                ClauseOutcome answer = answer_from_screen(question, view);
                if (answer.is_result() && answer.actions.empty() && answer.say) {
                    const std::vector<std::string> said = intent_detail::text_stems(*answer.say);
                    const auto held = static_cast<std::size_t>(std::count_if(
                        rest.begin(), rest.end(), [&](const std::string& stem) { return contains(said, stem); }));
                    if (held + 1 >= rest.size() && (held >= 1 || rest.size() == 1)) return answer;
                }
            }
        }
        // "what does y(t) tend to?": the final value of the signal named.
        // "what does y start at?": its initial value.
        static constexpr std::array<std::string_view, 5> kTending = {"tend", "approach", "converge", "settle", "go"};
        static constexpr std::array<std::string_view, 2> kStarting = {"start", "begin"};
        const std::size_t lead = asked.size() > 1 && asked[1].lower == "value" ? 2 : 1;
        if (asked[0].lower == "what" && asked.size() > lead + 2 && is_one_of(kDo, asked[lead].lower)) {
            std::size_t verb = asked.size();
            bool starting = false;
            for (std::size_t i = lead + 1; i < asked.size(); ++i) {
                if (is_one_of(kTending, asked[i].lower) || is_one_of(kTending, word_stem(asked[i].lower))) {
                    verb = i;
                    starting = false;
                } else if (is_one_of(kStarting, asked[i].lower)) {
                    verb = i;
                    starting = true;
                }
            }
            const bool tail = verb + 1 == asked.size() ||
                              (verb + 2 == asked.size() && (asked.back().lower == "to" || asked.back().lower == "at"));
            if (verb < asked.size() && verb > lead + 1 && tail) {
                recompute();
                if (view.answer_state == "refused") return ClauseOutcome::not_mine();
                const WordSpan subject = WordSpan(asked).subspan(lead + 1, verb - lead - 1);
                if (auto answer = limit_answer(subject, view, starting ? "initial" : "final"))
                    return say(std::move(*answer));
                return ClauseOutcome::not_mine();
            }
        }
        // "at what frequency is the peak?", "what frequency does the
        // sensitivity peak at?", "which frequency is the resonance at": a
        // value in frequency. "where does the peak occur?" is one in
        // seconds or in frequency, whichever alone the words name.
        {
            static constexpr std::array<std::string_view, 2> kWhich = {"what", "which"};
            static constexpr std::array<std::string_view, 7> kOccurring = {"occur", "occurs", "happen", "happens",
                                                                           "lie",   "lies",   "appear"};
            const std::string frequency = word_stem("frequency");
            std::optional<std::size_t> from;
            if (asked.size() > 3 && asked[0].lower == "at" && is_one_of(kWhich, asked[1].lower) &&
                word_stem(asked[2].lower) == frequency)
                from = 3;
            else if (asked.size() > 2 && is_one_of(kWhich, asked[0].lower) && word_stem(asked[1].lower) == frequency)
                from = 2;
            const bool where_occurs = asked.size() > 3 && asked[0].lower == "where" && is_one_of(kDo, asked[1].lower) &&
                                      is_one_of(kOccurring, asked.back().lower);
            if (from || where_occurs) {
                recompute();
                if (view.answer_state == "refused") return ClauseOutcome::not_mine();
                const WordSpan topic = from ? WordSpan(asked).subspan(*from) : WordSpan(asked).subspan(2);
                const auto in_hertz = frequency_answer(topic, view);
                const auto in_time = from ? std::nullopt : when_answer(topic, view);
                if (in_hertz && !in_time) return say(std::move(*in_hertz));
                if (in_time && !in_hertz) return say(std::move(*in_time));
                if (from) return ClauseOutcome::not_mine();
            }
        }
        // "when does the first peak occur?", "when's the peak?", "how long
        // does it take to settle?": a value in seconds.
        const bool when_is = asked[0].lower == "when's" || asked[0].lower == "whens";
        const bool how_long = asked[0].lower == "how" && asked.size() > 2 && asked[1].lower == "long";
        if ((asked[0].lower == "when" && asked.size() > 2) || (when_is && asked.size() > 1) || how_long) {
            recompute();
            if (view.answer_state == "refused") return ClauseOutcome::not_mine();
            if (auto answer = when_answer(WordSpan(asked).subspan(how_long ? 2 : 1), view))
                return say(std::move(*answer));
            return ClauseOutcome::not_mine();
        }
    }

    // "is it stable?", "is the system controllable": yes or no, from the answer.
    if (view.view == "capability" && asked.size() >= 2 && is_one_of(kYesNoHeads, asked.front().lower)) {
        // "is it stable with K = 0.5?": a yes or no for a value supposed is
        // answered with it set; with a value this reader does not place,
        // never from the screen as it is.
        if (data) {
            if (auto supposed = answer_supposing(asked, asked.size(), view)) return std::move(*supposed);
            return ClauseOutcome::not_mine();
        }
        recompute();
        if (view.answer_state == "refused" && !view.answer_message.empty())
            return say("There is no answer for these inputs: " + view.answer_message);
        if (auto other = other_loop_asked(WordSpan(asked).subspan(1), view)) return ClauseOutcome::fail(*other);
        if (auto answer = yes_or_no(WordSpan(asked).subspan(1), view)) return say(std::move(*answer));
    }
    // "still stable?", "still controllable": a yes-or-no question said
    // without its verb, of the property a truth value on screen says.
    if (view.view == "capability" && asked.size() >= 2 && asked.size() <= 4 && asked.front().lower == "still" &&
        !data) {
        recompute();
        if (view.answer_state != "refused")
            if (auto answer = yes_or_no(WordSpan(asked).subspan(1), view)) return say(std::move(*answer));
        return ClauseOutcome::not_mine();
    }

    const auto skip = longest_leading_phrase(clause, kQuestionPhrases);
    if (!skip) return ClauseOutcome::not_mine();
    // "what's Ku at the moment?", "what is Kp as it stands": words of the
    // present ask for the value on screen and name nothing.
    static constexpr std::array<std::string_view, 7> kPresentTime = {
        "at the moment", "at this moment", "at present", "as of now", "as it stands", "as things stand", "for now"};
    std::vector<CommandWord> asked_about(clause.begin() + static_cast<std::ptrdiff_t>(*skip), clause.end());
    for (std::string_view phrase : kPresentTime)
        while (const auto at = find_phrase(asked_about, phrase)) {
            const auto begin = asked_about.begin() + static_cast<std::ptrdiff_t>(*at);
            asked_about.erase(begin,
                              begin + static_cast<std::ptrdiff_t>(std::count(phrase.begin(), phrase.end(), ' ') + 1));
        }
    std::vector<CommandWord> topic;
    for (const CommandWord& w : asked_about)
        if (!is_one_of(kQuestionFillers, w.lower) && w.lower != "presently") topic.push_back(w);
    if (topic.empty()) return ClauseOutcome::not_mine();
    // "how much does it overshoot": the pronoun beside other words names no value.
    if (topic.size() > 1)
        topic.erase(std::remove_if(topic.begin(), topic.end(), [](const CommandWord& w) { return w.lower == "it"; }),
                    topic.end());
    // A question with data is for the question reader.
    if (std::any_of(topic.begin(), topic.end(),
                    [](const CommandWord& w) { return is_plain_number(w.lower) || w.lower == "="; }))
        return ClauseOutcome::not_mine();
    const auto counted = std::count_if(topic.begin(), topic.end(), [](const CommandWord& w) {
        return !is_input_stop_word(w.lower) && has_letter_or_digit(w.lower);
    });
    if (static_cast<std::size_t>(counted) > kMostTopicWords) return ClauseOutcome::not_mine();

    std::string_view text;
    const std::string joined = joined_lower(topic);
    text = joined;
    while (text.starts_with("the ")) text.remove_prefix(4);
    while (text.starts_with("a ")) text.remove_prefix(2);

    if (text == "open" || text == "this" || text == "this page" || text == "where am i") return where(view);
    if (text == "mode" || text == "theme") return say(std::string("The ") + (view.dark ? "dark" : "light") + " theme.");
    if (view.view != "capability") return ClauseOutcome::not_mine();
    // "what are the figures?", "how many plots are there", "list the
    // graphs": the titles of the figures on screen.
    static constexpr std::array<std::string_view, 8> kFigureLists = {
        "figures", "plots", "graphs", "charts", "figure titles", "titles of the figures", "pictures", "diagrams"};
    if (is_one_of(kFigureLists, text)) {
        refresh_screen_view(view);
        if (view.figures.empty()) return say("There is no figure on screen.");
        const std::string titles = kz::join_text(view.figures, "; ");
        if (asked.size() > 1 && asked[0].lower == "how" && asked[1].lower == "many")
            return say(view.figures.size() == 1
                           ? "There is 1 figure: " + titles + "."
                           : "There are " + std::to_string(view.figures.size()) + " figures: " + titles + ".");
        return say((view.figures.size() == 1 ? "The figure is: " : "The figures are: ") + titles + ".");
    }

    // A value asked for after a setting: an input that the topic names is
    // answered from the inputs; anything else from the answer computed again.
    if (view.dirty && view.answer_values.empty() && view.answer_state.empty()) {
        const InputMatch input = match_input(view.inputs, topic);
        if (const std::size_t* i = input.input()) {
            const ScreenInput& in = view.inputs[*i];
            return say(input_sentence(in));
        }
        recompute();
    }
    // A question naming another choice than the one on screen ("Kp for a PI
    // controller" while the page shows PID) is answered from a run with that
    // choice, which the screen does not show: never from the values of the
    // choice shown.
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "choice") continue;
        const auto named = choice_value_of_input(input, topic);
        if (named && *named != input.value) {
            ScreenView other = view;
            apply_to_screen_view(other, new_set_action(input.symbol, *named, std::nullopt));
            refresh_screen_view(other);
            // The words of the choice name no value of the other run, nor
            // do the article before it and the noun of the choice after it
            // ("with a PI controller", "for the PI type"). A choice left
            // empty keeps its noun, so that the answer says it is empty.
            const std::vector<std::string> noun =
                input.value.empty() ? std::vector<std::string>{} : text_stems(input.meaning);
            std::vector<CommandWord> rest;
            for (std::size_t i = 0; i < clause.size(); ++i) {
                const CommandWord& w = clause[i];
                if (w.lower == kz::lower_text(*named)) {
                    if (!rest.empty() && (is_a_or_an(rest.back().lower) || rest.back().lower == "the")) rest.pop_back();
                    while (i + 1 < clause.size() &&
                           std::find(noun.begin(), noun.end(), word_stem(clause[i + 1].lower)) != noun.end())
                        ++i;
                    continue;
                }
                rest.push_back(w);
            }
            ClauseOutcome answer = answer_from_screen(rest, other);
            if (answer.is_result() && answer.actions.empty() && answer.say && other.answer_state != "refused")
                return say("Computed for " + input.symbol + " = " + *named + " (" + shown_choice(input) +
                           "): " + *answer.say);
            const std::string shown =
                input.value.empty() ? input.symbol + " is empty on screen"
                                    : "The screen shows " + input.symbol + " = " + input.value + ", not " + *named;
            return say(shown + " (say \"set " + input.symbol + " to " + *named + "\" first).");
        }
        // "a PD controller" where the choice is named by the first word of
        // its meaning ("controller type") or by its symbol ("a step-ramp
        // input"): a word before it that is none of the choices is refused
        // with them.
        const std::vector<std::string> head = text_stems(input.meaning);
        const std::vector<std::string> symbol = text_stems(input.symbol);
        if (named || head.empty()) continue;
        for (std::size_t i = 1; i < topic.size(); ++i) {
            const std::string stem = word_stem(topic[i].lower);
            if (stem != head.front() && !(symbol.size() == 1 && stem == symbol.front())) continue;
            const CommandWord& before = topic[i - 1];
            if (is_input_stop_word(before.lower) || !has_letter_or_digit(before.lower)) continue;
            // A word of the meaning itself ("the test input") chooses nothing.
            if (std::find(head.begin(), head.end(), word_stem(before.lower)) != head.end()) continue;
            return ClauseOutcome::fail("\"" + before.raw + "\" is not a choice of " + input.symbol + ": it is one of " +
                                       kz::join_text(input.choices, ", ") + " (" + shown_choice(input) + ")");
        }
    }
    const bool refused = view.answer_state == "refused";
    if (asked.size() > 2 && asked[0].lower == "how" && asked[1].lower == "many") {
        if (refused) return say("There is no number: " + view.answer_message);
        return count_answer(topic, view);
    }
    // "the headline result", "the main answer", "the bottom line": the
    // answer said in other words.
    static constexpr std::array<std::string_view, 14> kAnswerNames = {
        "headline",    "headline result", "headline figure", "headline number", "main result",
        "main answer", "final answer",    "final result",    "key result",      "bottom line",
        "outcome",     "main results",    "verdict",         "conclusion"};
    if (text == "it" || text == "answer" || text == "result" || text == "output" || text == "answers" ||
        text == "results" || is_one_of(kAnswerNames, text)) {
        if (refused) return say("There is no number: " + view.answer_message);
        if (view.answer_values.empty()) return ClauseOutcome::not_mine();
        // The answer is the result the typed question asked for; on a bare
        // page, the verdict where the answer has one (a stability test says
        // stable or not), else the capability's primary output.
        const auto value_of = [&](std::string_view symbol) -> const ScreenValue* {
            for (const ScreenValue& value : view.answer_values)
                if (value.symbol == symbol) return &value;
            return nullptr;
        };
        const ScreenValue* headline = view.asked ? value_of(*view.asked) : nullptr;
        if (!headline)
            for (const ScreenValue& value : view.answer_values)
                if (is_truth(value.value) && !adjective(value.symbol).empty()) {
                    headline = &value;
                    break;
                }
        if (!headline)
            if (const auto symbol = primary_symbol(view)) headline = value_of(*symbol);
        return say(value_sentence(headline ? *headline : view.answer_values.front()));
    }

    // "the gain margin as a plain ratio", "... as a number": the value asked
    // is the one without a unit or level of its own, of those the words
    // name.
    bool plain_ratio = false;
    if (topic.size() > 3) {
        std::size_t at = topic.size() - 1;
        static constexpr std::array<std::string_view, 3> kPlainNouns = {"ratio", "number", "factor"};
        static constexpr std::array<std::string_view, 5> kPlainWords = {"plain", "pure", "bare", "linear", "simple"};
        if (is_one_of(kPlainNouns, topic[at].lower)) {
            if (is_one_of(kPlainWords, topic[at - 1].lower)) --at;
            if (at >= 3 && is_a_or_an(topic[at - 1].lower) && topic[at - 2].lower == "as") {
                topic.resize(at - 2);
                plain_ratio = true;
            }
        }
    }
    // "both margins", "all the gains": every value the words name, said one
    // after another. The word of number names none of them.
    static constexpr std::array<std::string_view, 3> kEvery = {"both", "all", "each"};
    const bool every =
        std::any_of(topic.begin(), topic.end(), [](const CommandWord& w) { return is_one_of(kEvery, w.lower); });
    if (every)
        topic.erase(
            std::remove_if(topic.begin(), topic.end(), [](const CommandWord& w) { return is_one_of(kEvery, w.lower); }),
            topic.end());
    const std::vector<std::string> query = query_stems(topic);
    const ScreenValue* symbol_match = nullptr;
    for (const ScreenValue& value : view.answer_values) {
        const std::string symbol = kz::lower_text(value.symbol);
        if (std::any_of(topic.begin(), topic.end(), [&](const CommandWord& w) { return w.lower == symbol; })) {
            symbol_match = &value;
            break;
        }
    }
    std::vector<std::vector<std::string>> words;
    std::vector<std::string> meanings;
    for (const ScreenValue& value : view.answer_values) {
        words.push_back(value_words(value.meaning, value.symbol));
        meanings.push_back(value.meaning);
    }

    // An input named by its symbol alone ("what is t", where the output
    // "output at time t" holds the word t) is that input.
    if (!symbol_match && topic.size() == 1) {
        const InputMatch input = match_input(view.inputs, topic);
        if (const std::size_t* i = input.input(); i && names_symbol_word(topic.front(), view.inputs[*i].symbol)) {
            const ScreenInput& in = view.inputs[*i];
            return say(input_sentence(in));
        }
    }
    const ScreenValue* chosen = nullptr;
    // A symbol named with words it answers to ("magnitude", "vce") is that
    // value; a qualifier it does not answer to ("magnitude in dB") chooses
    // among the values by their meanings first.
    if (symbol_match) {
        const auto own = value_words(symbol_match->meaning, symbol_match->symbol);
        if (contains_all(own, query)) chosen = symbol_match;
    }
    // "max stable K?", "largest stable gain" on a page whose outputs are
    // the ends of a range ("critical gain (upper end)"): the word of one end
    // asks the one value whose meaning holds that end beside "end", when
    // every other word is a word of the range's two ends or of the page's
    // name ("max frequency" is not the critical gain). Both ends said, or an
    // end no value holds, chooses nothing here.
    if (!chosen) {
        std::string_view end;
        bool both = false;
        for (const CommandWord& w : topic)
            if (const std::string_view e = range_end_word(w.lower); !e.empty()) {
                both = both || (!end.empty() && end != e);
                end = e;
            }
        if (!end.empty() && !both) {
            std::vector<std::size_t> ends;
            std::vector<std::string> known = text_stems(view.capability_name);
            for (std::size_t i = 0; i < view.answer_values.size(); ++i) {
                const auto own = meaning_words(view.answer_values[i].meaning);
                if (!contains(own, "end")) continue;
                if (contains(own, std::string(end))) ends.push_back(i);
                if (contains(own, "upper") || contains(own, "lower"))
                    known.insert(known.end(), words[i].begin(), words[i].end());
            }
            if (ends.size() == 1) {
                bool fits = true;
                for (const CommandWord& w : topic) {
                    if (!range_end_word(w.lower).empty() || is_input_stop_word(w.lower) ||
                        !has_letter_or_digit(w.lower))
                        continue;
                    if (!contains(known, qualifier_stem(word_stem(w.lower)))) fits = false;
                }
                if (fits) chosen = &view.answer_values[ends.front()];
            }
        }
    }
    // "the coefficient of e[k-2]": a term with its index in brackets is
    // named whole; its letters alone ("e", "k") are words of every term,
    // so e[k] would fit the coefficients of e[k-1] and e[k-2] too.
    if (!chosen) {
        const auto indexed = [](std::string_view word) {
            const std::size_t open = word.find('[');
            return open != std::string_view::npos && open > 0 && word.back() == ']';
        };
        std::vector<std::string> terms;
        std::vector<CommandWord> others;
        for (const CommandWord& w : topic) {
            if (indexed(w.lower))
                terms.push_back(w.lower);
            else
                others.push_back(w);
        }
        if (!terms.empty()) {
            const std::vector<std::string> rest = query_stems(others);
            std::vector<std::size_t> holders;
            for (std::size_t i = 0; i < view.answer_values.size(); ++i) {
                const std::string meaning = kz::lower_text(view.answer_values[i].meaning);
                std::vector<std::string> blanks;
                for (const std::string_view b : blank_words(meaning)) blanks.emplace_back(b);
                if (std::all_of(terms.begin(), terms.end(),
                                [&](const std::string& t) { return contains(blanks, t); }) &&
                    contains_all(words[i], rest))
                    holders.push_back(i);
            }
            if (holders.size() != 1) return ClauseOutcome::not_mine();
            chosen = &view.answer_values[holders.front()];
        }
    }
    if (!chosen && !query.empty()) {
        const NameFit fit = fit_by_meaning(words, meanings, query, {});
        if (!fit.chosen && plain_ratio) {
            std::optional<std::size_t> plain;
            std::size_t count = 0;
            for (std::size_t i : fit.candidates)
                if (shown_unit(view.answer_values[i]).empty()) {
                    plain = i;
                    ++count;
                }
            if (count == 1) chosen = &view.answer_values[*plain];
        }
        if (chosen) {
        } else if (fit.chosen) {
            chosen = &view.answer_values[*fit.chosen];
            // "what is the peak?" where the page shows only the peak time,
            // "what is the pole?" beside the pole angle: a time or an angle
            // named by the thing it is the time or angle of, without its
            // own noun, is another quantity than the one asked, so the
            // question is left to the question reader. A phase is an angle
            // and a delay a time: those name the value itself.
            static constexpr std::array<std::string_view, 5> kOfItsOwnKind = {"phase", "delay", "dead", "lag", "lead"};
            const std::string noun = intent_detail::head_noun(chosen->meaning);
            // "what is the time?" where the value is the output at time t:
            // a word said only where the value is taken, which is the noun
            // of one input's name, asks that input.
            if (!noun.empty() && !contains(query, noun)) {
                std::vector<const ScreenInput*> named;
                for (const ScreenInput& in : view.inputs) {
                    const std::string own = intent_detail::head_noun(in.meaning);
                    if (!own.empty() && contains(query, own)) named.push_back(&in);
                }
                if (named.size() == 1) return say(input_sentence(*named.front()));
                if (!named.empty()) return ClauseOutcome::not_mine();
            }
            if ((noun == word_stem("time") || noun == word_stem("angle")) && !contains(query, noun) &&
                std::none_of(query.begin(), query.end(), [](const std::string& w) {
                    return std::any_of(kOfItsOwnKind.begin(), kOfItsOwnKind.end(),
                                       [&](std::string_view k) { return w == word_stem(k); });
                }))
                return ClauseOutcome::not_mine();
            if (const auto whole = whole_of_a_part(*chosen, query, view))
                return whole->empty() ? ClauseOutcome::not_mine() : say(*whole);
        } else if (fit.candidates.size() > 1) {
            // Of the values named, each said once: a number or a list (not a
            // note in words), and in its own unit where the page also gives
            // it in decibels or degrees ("gm" beside "gm_db").
            if (every) {
                std::vector<const ScreenValue*> each;
                for (std::size_t i : fit.candidates) {
                    const ScreenValue& v = view.answer_values[i];
                    const bool number = !v.value.empty() &&
                                        (std::isdigit(static_cast<unsigned char>(v.value[0])) || v.value[0] == '-' ||
                                         v.value[0] == '[' || v.value[0] == '.' || v.value == "\u221e");
                    if (!number) continue;
                    const std::string symbol = kz::lower_text(v.symbol);
                    const std::size_t cut = symbol.rfind('_');
                    const bool variant =
                        cut != std::string::npos && (symbol.substr(cut) == "_db") &&
                        std::any_of(fit.candidates.begin(), fit.candidates.end(), [&](std::size_t k) {
                            return kz::lower_text(view.answer_values[k].symbol) == symbol.substr(0, cut);
                        });
                    if (!variant) each.push_back(&v);
                }
                if (each.size() > 1) {
                    std::string all;
                    for (const ScreenValue* v : each) all += (all.empty() ? "" : " ") + value_sentence(*v);
                    return say(all);
                }
            }
            std::string list;
            for (std::size_t i : fit.candidates)
                list += (list.empty() ? "" : ", ") + view.answer_values[i].meaning + " (" +
                        view.answer_values[i].symbol + ")";
            return say("Which one: " + list + "?");
        }
    }
    // A word that is a value's symbol ("damping") with other words said
    // beside it names that value only when no other value holds more of
    // the words: "what damping ratio does the loop show" asks the damping
    // ratio, never the damping class whose symbol is "damping"; with no
    // value or input fitting every word the question is left to the
    // readers after.
    if (!chosen && symbol_match) {
        const auto held = [&](const std::vector<std::string>& own) {
            return std::count_if(query.begin(), query.end(), [&](const std::string& w) { return contains(own, w); });
        };
        const auto by_symbol = held(value_words(symbol_match->meaning, symbol_match->symbol));
        // An input counts too: "the damping coefficient" is the input c,
        // not the damping class.
        const bool other_fits_better =
            std::any_of(words.begin(), words.end(),
                        [&](const std::vector<std::string>& own) { return held(own) > by_symbol; }) ||
            std::any_of(view.inputs.begin(), view.inputs.end(),
                        [&](const ScreenInput& in) { return held(value_words(in.meaning, in.symbol)) > by_symbol; });
        if (other_fits_better) return ClauseOutcome::not_mine();
        chosen = symbol_match;
    }
    // "the roots of this polynomial": words after "of" that name an input of
    // the page say whose value is asked, not which.
    if (!chosen)
        for (std::size_t of = 1; of + 1 < topic.size(); ++of) {
            if (topic[of].lower != "of") continue;
            std::vector<CommandWord> whose;
            for (std::size_t k = of + 1; k < topic.size(); ++k)
                if (topic[k].lower != "this" && topic[k].lower != "the") whose.push_back(topic[k]);
            if (whose.empty() || !match_input(view.inputs, whose).input()) break;
            const std::vector<std::string> before = query_stems(WordSpan(topic).first(of));
            if (before.empty()) break;
            const NameFit fit = fit_by_meaning(words, meanings, before, {});
            if (fit.chosen) chosen = &view.answer_values[*fit.chosen];
            break;
        }
    // No value answers to the words with their unit ("the DC gain in dB"):
    // the value the words name without it, said in that unit below.
    const std::optional<AskedUnit> unit = asked_unit(topic);
    if (!chosen && unit) {
        std::vector<CommandWord> bare(topic.begin(), topic.begin() + static_cast<std::ptrdiff_t>(unit->at));
        bare.insert(bare.end(), topic.begin() + static_cast<std::ptrdiff_t>(unit->at + 1 + unit->words), topic.end());
        const std::vector<std::string> bare_query = query_stems(bare);
        if (!bare_query.empty()) {
            const NameFit fit = fit_by_meaning(words, meanings, bare_query, {});
            if (fit.chosen) chosen = &view.answer_values[*fit.chosen];
        }
    }
    if (!chosen) {
        if (refused && !query.empty() && view.capability_ref) {
            const std::size_t slash = view.capability_ref->find('/');
            if (slash != std::string::npos && view.capability_ref->substr(0, slash) == "control_systems") {
                if (const CapData* data = cap_data("control_systems", view.capability_ref->substr(slash + 1))) {
                    for (const Output& output : data->outputs) {
                        const std::string symbol = kz::lower_text(output.symbol);
                        const bool named = contains_all(value_words(output.meaning, output.symbol), query) ||
                                           std::any_of(topic.begin(), topic.end(),
                                                       [&](const CommandWord& w) { return w.lower == symbol; });
                        if (named)
                            return say("There is no " + output.meaning + " for these inputs: " + view.answer_message);
                    }
                }
            }
        }
        // "what is T in ms": an input asked in another unit of its kind is
        // said as it stands and in that unit; in a unit of another kind it
        // is refused, as an output would be.
        if (unit) {
            std::vector<CommandWord> bare(topic.begin(), topic.begin() + static_cast<std::ptrdiff_t>(unit->at));
            bare.insert(bare.end(), topic.begin() + static_cast<std::ptrdiff_t>(unit->at + 1 + unit->words),
                        topic.end());
            const InputMatch input = match_input(view.inputs, bare);
            if (const std::size_t* i = input.input(); i && !bare.empty()) {
                const ScreenInput& in = view.inputs[*i];
                const std::string own =
                    in.unit.empty() ? shown_unit(ScreenValue{in.symbol, in.meaning, in.value, "", {}}) : in.unit;
                double x = 0;
                const auto read = std::from_chars(in.value.data(), in.value.data() + in.value.size(), x);
                const bool number = read.ec == std::errc() && read.ptr == in.value.data() + in.value.size();
                if (number && !own.empty()) {
                    if (const auto other = in_other_unit(x, own, unit->unit))
                        return say(in.symbol + " (" + in.meaning + ") is set to " + in.value + with_unit(in.unit) +
                                   ", which is " + format_number(*other) + with_unit(unit->unit) + ".");
                    return ClauseOutcome::fail(in.symbol + " is not a quantity in " + unit->unit + " (it is in " + own +
                                               ")");
                }
            }
        }
        const InputMatch input = match_input(view.inputs, topic);
        if (const std::size_t* i = input.input()) {
            const ScreenInput& in = view.inputs[*i];
            return say(input_sentence(in));
        }
        return ClauseOutcome::not_mine();
    }
    if (refused) return say("There is no " + chosen->meaning + " now: " + view.answer_message);
    if (auto other = other_alternative_asked(*chosen, topic, view)) return ClauseOutcome::fail(std::move(*other));
    // A value asked in a unit it is not in is said in that unit where one
    // follows from it (a ratio in decibels is 20 log10 of it), else refused:
    // never the plain number with the asked unit's name.
    if (unit) {
        const std::string own = shown_unit(*chosen);
        const auto same = [](const std::string& a, const std::string& b) {
            const auto ua = kz::read_written_unit(a);
            const auto ub = kz::read_written_unit(b);
            return a == b || (ua && ub && ua->unit == ub->unit);
        };
        if (!same(own, unit->unit)) {
            const std::string name = spoken_name(chosen->meaning, chosen->symbol);
            // Converted from every digit of the value where the page gives
            // them: the shown value's six digits, scaled, can differ from
            // the value in the last digit said (44.4288 rad/s is 7.07106 Hz,
            // but the value is 7.07107 Hz).
            double x = 0;
            const auto read = std::from_chars(chosen->value.data(), chosen->value.data() + chosen->value.size(), x);
            bool number = read.ec == std::errc() && read.ptr == chosen->value.data() + chosen->value.size();
            double full = 0;
            const std::string& all = chosen->digits;
            const auto read_all = std::from_chars(all.data(), all.data() + all.size(), full);
            if (number && !all.empty() && read_all.ec == std::errc() && read_all.ptr == all.data() + all.size())
                x = full;
            if (unit->unit == "dB" && own.empty() && number && x > 0 && amplitude_ratio(*chosen))
                return say("The " + name + " is " + format_number(20 * std::log10(x)) + " dB.");
            if (unit->unit == "%" && own.empty() && number && names_a_fraction(*chosen))
                return say("The " + name + " is " + format_number(100 * x) + "%.");
            // An angle in the other unit of angle, a time in another unit
            // of time ("the peak time in ms"), a frequency in another one.
            if (const auto other = number && !own.empty() ? in_other_unit(x, own, unit->unit) : std::nullopt)
                return say("The " + name + " is " + format_number(*other) + with_unit(unit->unit) + ".");
            return ClauseOutcome::fail("the " + name + " is not a quantity in " + unit->unit + " (it is " +
                                       (own.empty() ? std::string("a plain number") : "in " + own) + ")");
        }
    }
    return say(value_sentence(*chosen));
}

}  // namespace kestro

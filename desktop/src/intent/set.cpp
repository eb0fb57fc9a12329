// Setting clauses: "set R1 to 120 ohm", "R2 = 4.7 k", "use 5 volts for VCC",
// "make it twenty", "set the mode to clockwise". The number is checked
// against the input it is meant for: its unit must be of the same quantity,
// a bare prefix takes the input's base unit, a pure number takes none.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "ctrl/model.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

namespace {

constexpr std::array<std::string_view, 10> kQuestionHeads = {"a",    "an",    "how",     "why",       "what",
                                                             "find", "which", "compute", "calculate", "determine"};
constexpr std::array<std::string_view, 18> kLeadingWords = {"a",    "an",    "the",    "set",    "put",    "place",
                                                            "use",  "let",   "try",    "make",   "type",   "give",
                                                            "fill", "enter", "change", "assign", "update", "switch"};
constexpr std::array<std::string_view, 17> kJoiningWords = {"to",     "=",       "at",   "as",    "be",     "is",
                                                            "was",    "were",    "are",  "equal", "equals", "of",
                                                            "should", "becomes", "into", "with",  "on"};
constexpr std::array<std::string_view, 7> kTrailingWords = {".", "!", "now", "please", "thanks", "instead", "also"};
constexpr std::array<std::string_view, 6> kMoreNameWords = {"a", "an", "the", "its", "now", "value"};
// Verbs that report a measured or worked-out value ("Pu came out at 45 s",
// "the delay turned out to be 2 s", "tau ended up 3 s"): no words of a name.
constexpr std::array<std::string_view, 10> kReportingWords = {"came",  "comes", "out", "turned", "turns",
                                                              "ended", "ends",  "up",  "works",  "worked"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Whether a word of the name phrase stays in it: not a joining word or an
// article, unless it is an input's symbol as typed ("A", "a").
bool is_name_word(const CommandWord& w, const std::vector<ScreenInput>& inputs) {
    if (std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& in) { return in.symbol == w.raw; }))
        return true;
    return !is_one_of(kJoiningWords, w.lower) && !is_one_of(kMoreNameWords, w.lower) &&
           !is_one_of(kReportingWords, w.lower);
}

// The name words of a phrase. "value" stays beside another name word, as
// the names of inputs hold it ("peak value" is not the time of the peak);
// alone ("set its value to 3") it names nothing.
// A duty or a need said before the joining "be" ("zeta must be 0.3", "wn
// needs to be 5", "tau has to be 2", "R ought to be 0.1") belongs to the
// joining phrase: it is no word of the name. Only before "be", so a name
// that holds such a word elsewhere keeps it.
bool is_duty_before_be(WordSpan phrase, std::size_t i) {
    static constexpr std::array<std::string_view, 6> kModals = {"must", "shall", "will", "would", "can", "could"};
    static constexpr std::array<std::string_view, 6> kNeeds = {"needs", "need", "has", "have", "ought", "got"};
    const auto word = [&](std::size_t k) { return k < phrase.size() ? std::string_view(phrase[k].lower) : ""; };
    if (is_one_of(kModals, word(i))) return word(i + 1) == "be";
    if (is_one_of(kNeeds, word(i))) return word(i + 1) == "to" && word(i + 2) == "be";
    return false;
}

Clause name_words(WordSpan phrase, const std::vector<ScreenInput>& inputs) {
    Clause name;
    bool named = false;
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        const CommandWord& w = phrase[i];
        if (is_duty_before_be(phrase, i)) continue;
        if (w.lower == "value") {
            name.push_back(w);
            continue;
        }
        if (!is_name_word(w, inputs)) continue;
        name.push_back(w);
        named = true;
    }
    if (!named) name.clear();
    return name;
}

bool is_setting_verb(std::string_view w) { return is_one_of(kLeadingWords, w) && w != "a" && w != "an" && w != "the"; }

bool is_pronoun(WordSpan phrase) {
    return phrase.size() == 1 && (phrase[0].lower == "it" || phrase[0].lower == "this" || phrase[0].lower == "that");
}

std::string no_such_input(WordSpan phrase, const std::vector<ScreenInput>& inputs) {
    return "the open capability has no input \"" + phrase_text(phrase) + "\": its inputs are " +
           input_symbols_text(inputs);
}

std::string which_input(const std::vector<ScreenInput>& inputs) {
    return "which input? The inputs are " + input_symbols_text(inputs);
}

// "{} is one of: {}" for a choice or boolean input.
std::string one_of_message(const ScreenInput& input) {
    const std::string values =
        input.type == "boolean" && input.choices.empty() ? "true, false" : kz::join_text(input.choices, ", ");
    return input.symbol + " is one of: " + values;
}

// The joining words after which a list or matrix runs to the end of the clause.
constexpr std::array<std::string_view, 11> kListJoins = {"to",  "=",       "as",     "be",   "is",  "was",
                                                         "are", "becomes", "equals", "into", "were"};

// The words of a wish or a duty said before a joining "be" ("G1 should be
// ...", "the plant ought to be ...", "H needs to be ..."): they belong to the
// joining phrase, not to the name before it. Their count before words[join].
std::size_t modal_words_before(WordSpan words, std::size_t join) {
    static constexpr std::array<std::string_view, 6> kModals = {"should", "must", "shall", "will", "would", "can"};
    static constexpr std::array<std::string_view, 4> kBefore = {"ought", "needs", "has", "have"};
    if (join >= words.size() || words[join].lower != "be" || join == 0) return 0;
    if (is_one_of(kModals, words[join - 1].lower)) return 1;
    if (join >= 2 && words[join - 1].lower == "to" && is_one_of(kBefore, words[join - 2].lower)) return 2;
    return 0;
}

// The words of a value, without the trailing words after it.
WordSpan value_words(WordSpan words) {
    while (!words.empty() && is_one_of(kTrailingWords, words.back().lower)) words = words.first(words.size() - 1);
    return words;
}

// The variable a list input's meaning names its polynomial in: "z" for
// "numerator in z", "s" for "denominator of G(s)"; empty when it names none.
std::string polynomial_variable(std::string_view meaning) {
    const std::vector<std::string> words = intent_detail::text_stems(meaning);
    for (const char* variable : {"z", "s"}) {
        if (meaning.find(std::string("(") + variable + ")") != std::string_view::npos) return variable;
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if ((words[i] == "in" || words[i] == "of") && words[i + 1] == variable) return variable;
    }
    return {};
}

// The words as the polynomial reader takes them: "3s" was cut into "3" and
// "s" with the other numbers typed against units, and is joined again.
std::string polynomial_words_text(WordSpan words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool joined = i > 0 && is_plain_number(words[i - 1].lower) && words[i].raw.size() == 1 &&
                            std::isalpha(static_cast<unsigned char>(words[i].raw[0]));
        if (i > 0 && !joined) text += ' ';
        text += words[i].raw;
    }
    return text;
}

// The coefficients of a polynomial said for a list input ("s^2 + 3s + 2",
// "(s + 1)(s + 2)"), read by the question reader's polynomial reader, highest
// power first; none when the words read as no polynomial.
std::optional<ClauseOutcome> polynomial_set(const ScreenInput& input, WordSpan words) {
    if (input.type != "vector") return std::nullopt;
    const std::string text = polynomial_words_text(words);
    const std::string variable = polynomial_variable(input.meaning);
    auto read = kz::read_polynomial_text(text, variable.empty() ? "sz" : variable);
    if (!read.ok()) {
        // A text in the other variable, or with letters of its own, is no polynomial for this input.
        if (!variable.empty() && kz::read_polynomial_text(text).ok())
            return ClauseOutcome::fail(input.symbol + " is a polynomial in " + variable + ": " + read.error());
        return std::nullopt;
    }
    const kz::PolynomialText& poly = read.value();
    if (poly.quotient)
        return ClauseOutcome::fail(input.symbol + " takes the coefficients of one polynomial, not a quotient");
    if (!poly.gain.empty())
        return ClauseOutcome::fail(input.symbol + " takes numbers: the gain " + poly.gain + " has no value here");
    std::string value;
    for (double c : poly.numerator) value += (value.empty() ? "" : ", ") + exact_number_text(c);
    return ClauseOutcome::one(new_set_action(input.symbol, std::move(value), std::nullopt));
}

// A transfer function's name as a meaning or a command writes it: a capital,
// an optional letter, digits, and an optional "(s)" or "(z)" ("G", "G1",
// "L(s)", "Gc(s)"); its name without the variable, or none.
std::optional<std::string> function_name(std::string_view word) {
    if (word.ends_with("(s)") || word.ends_with("(z)")) word.remove_suffix(3);
    if (word.empty() || word.size() > 4 || word[0] < 'A' || word[0] > 'Z') return std::nullopt;
    std::size_t i = 1;
    if (i < word.size() && std::islower(static_cast<unsigned char>(word[i]))) ++i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    if (i != word.size()) return std::nullopt;
    return std::string(word);
}

// The name of the transfer function a numerator's or denominator's meaning
// names ("L" of "numerator of the open loop L(s)", "G2" of "denominator of
// G2"); empty when it names none.
std::string named_function(std::string_view meaning) {
    std::size_t start = 0;
    while (start < meaning.size()) {
        std::size_t end = meaning.find_first_of(" ,;:", start);
        if (end == std::string_view::npos) end = meaning.size();
        if (auto name = function_name(meaning.substr(start, end - start))) return *name;
        start = end + 1;
    }
    return {};
}

// A numerator and a denominator input of one transfer function on the page,
// with the name and the words its meanings give it ("G" and "forward path" of
// "numerator of the forward path G", "plant" of "plant numerator").
struct FunctionInputs {
    const ScreenInput* num = nullptr;
    const ScreenInput* den = nullptr;
    std::string name;
    std::vector<std::string> words;
};

// Whether a list input's meaning names the part of a transfer function:
// "numerator of G", "plant numerator".
bool names_part(std::string_view meaning, std::string_view part) {
    const std::string head = kz::lower_text(intent_detail::meaning_head(meaning));
    return head.starts_with(part) || head.ends_with(std::string(" ") + std::string(part));
}

// The words a part's meaning describes its transfer function with: the stems
// of its head but the part, the articles, its prepositions and the function's
// name ("forwar", "path" of "numerator of the forward path G").
std::vector<std::string> function_words(std::string_view meaning, std::string_view part) {
    std::vector<std::string> out;
    for (const std::string_view word : intent_detail::blank_words(intent_detail::meaning_head(meaning))) {
        const std::string lower = kz::lower_text(word);
        if (lower == part || lower == "of" || lower == "the" || function_name(word)) continue;
        for (std::string& stem : intent_detail::text_stems(lower)) out.push_back(std::move(stem));
    }
    return out;
}

// The transfer functions the page takes as a numerator and a denominator:
// list inputs whose meanings name those parts, paired by the name their
// meanings give, or the only numerator with the only denominator.
std::vector<FunctionInputs> function_inputs(const std::vector<ScreenInput>& inputs) {
    std::vector<const ScreenInput*> nums, dens;
    for (const ScreenInput& input : inputs) {
        if (input.type != "vector") continue;
        if (names_part(input.meaning, "numerator")) nums.push_back(&input);
        if (names_part(input.meaning, "denominator")) dens.push_back(&input);
    }
    const auto pair = [](const ScreenInput* num, const ScreenInput* den, std::string name) {
        std::vector<std::string> words = function_words(num->meaning, "numerator");
        if (words.empty()) words = function_words(den->meaning, "denominator");
        return FunctionInputs{num, den, std::move(name), std::move(words)};
    };
    std::vector<FunctionInputs> out;
    if (nums.size() == 1 && dens.size() == 1) {
        std::string name = named_function(nums[0]->meaning);
        if (name.empty()) name = named_function(dens[0]->meaning);
        return {pair(nums[0], dens[0], std::move(name))};
    }
    for (const ScreenInput* num : nums) {
        const std::string name = named_function(num->meaning);
        if (name.empty()) return {};
        for (const ScreenInput* den : dens)
            if (named_function(den->meaning) == name) out.push_back(pair(num, den, name));
    }
    return out;
}

// Whether the words name a transfer function of the page: a name with its
// variable ("G(s)", "L(s)"), a name the page's meanings give ("G2", "H"), or
// "the transfer function", "the plant", "the open loop"; never an input's
// symbol. Words that the meanings of one pair alone describe it with ("the
// forward path", "the feedback path") name that pair, given in `described`.
bool names_a_function(WordSpan words, const std::vector<FunctionInputs>& pairs, const std::vector<ScreenInput>& inputs,
                      const FunctionInputs** described = nullptr) {
    std::string typed;
    std::vector<std::string_view> lower;
    for (const CommandWord& w : words) {
        if (w.lower == "the" || w.lower == "a" || w.lower == "its") continue;
        typed += w.raw;
        lower.push_back(w.lower);
    }
    if (std::any_of(inputs.begin(), inputs.end(), [&](const ScreenInput& in) { return in.symbol == typed; }))
        return false;
    if (const auto name = function_name(typed)) {
        if (typed.ends_with(")")) return true;
        // "G = 10/(s^2+3s+2)": G, the usual letter of a transfer function,
        // names the page's one transfer function when its meanings give it
        // no name of its own.
        if (*name == "G" && pairs.size() == 1 && pairs.front().name.empty()) return true;
        return std::any_of(pairs.begin(), pairs.end(), [&](const FunctionInputs& p) { return p.name == *name; });
    }
    const auto said = [&](std::initializer_list<std::string_view> phrase) {
        return std::equal(lower.begin(), lower.end(), phrase.begin(), phrase.end());
    };
    if (said({"transfer", "function"}) || said({"plant"}) || said({"open", "loop"}) ||
        said({"open-loop", "transfer", "function"}) || said({"open", "loop", "transfer", "function"}) ||
        said({"loop", "transfer", "function"}))
        return true;
    std::vector<std::string> stems;
    for (const std::string_view w : lower)
        for (std::string& stem : intent_detail::text_stems(w)) stems.push_back(std::move(stem));
    if (stems.empty()) return false;
    const FunctionInputs* found = nullptr;
    for (const FunctionInputs& p : pairs) {
        const bool all = std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
            return std::find(p.words.begin(), p.words.end(), stem) != p.words.end();
        });
        if (!all) continue;
        if (found) return false;
        found = &p;
    }
    if (found && described) *described = found;
    return found != nullptr;
}

// Whether a word begins a transfer function written out: a number or a bracket.
bool begins_ratio(std::string_view word) {
    return !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '(' || word[0] == '.');
}

// A transfer function said for a page that takes one as a numerator and a
// denominator ("let G(s) = 3/(s^2+2s+3)", "set the plant to 10/(s(s+1))"):
// both are set, from the question reader's polynomial reader; none for a
// clause of another kind.
std::optional<ClauseOutcome> function_set(WordSpan clause, std::size_t start, const ScreenView& view) {
    const std::vector<FunctionInputs> pairs = function_inputs(view.inputs);
    if (pairs.empty() || start >= clause.size()) return std::nullopt;
    WordSpan words = value_words(clause.subspan(start));
    // "G(s) = ..." is read whole; "set G(s) to ..." from the words after "to".
    std::string name;
    const FunctionInputs* described = nullptr;
    const auto equals = std::find_if(words.begin(), words.end(), [](const CommandWord& w) { return w.raw == "="; });
    if (equals == words.end() || equals == words.begin()) {
        std::size_t join = 0;
        while (join < words.size() && !is_one_of(kListJoins, words[join].lower)) ++join;
        if (join + 1 < words.size() && modal_words_before(words, join + 1) == 2) ++join;
        // "make the plant 4/(s^2+2s+4)": with no joining word, the function
        // begins at the first number or bracket after its name, and only a
        // ratio is read as one, so that "the plant 4" sets nothing.
        std::size_t skip = 1;
        if (join >= words.size()) {
            join = 0;
            // The "(s)" of a name said with its variable ("G(s)") is part of the name.
            const auto variable_at = [&](std::size_t i) {
                return i + 2 < words.size() && words[i].raw == "(" &&
                       (words[i + 1].lower == "s" || words[i + 1].lower == "z") && words[i + 2].raw == ")";
            };
            while (join < words.size() && (!begins_ratio(words[join].raw) || variable_at(join)))
                join += variable_at(join) ? 3 : 1;
            const bool ratio = std::any_of(words.begin() + static_cast<std::ptrdiff_t>(std::min(join, words.size())),
                                           words.end(), [](const CommandWord& w) { return w.raw == "/"; });
            if (join >= words.size() || !ratio) return std::nullopt;
            skip = 0;
        }
        const std::size_t name_end = join - modal_words_before(words, join);
        if (name_end == 0 || !names_a_function(words.first(name_end), pairs, view.inputs, &described))
            return std::nullopt;
        std::string typed;
        for (const CommandWord& w : words.first(name_end)) typed += w.raw;
        name = function_name(typed).value_or("");
        words = words.subspan(join + skip);
    } else {
        const auto before = static_cast<std::size_t>(equals - words.begin());
        if (!names_a_function(words.first(before), pairs, view.inputs, &described)) return std::nullopt;
        // "Y = 3/(s (s+1))": a name said without its variable is read as
        // the name, and the function from the words after "=".
        std::string typed;
        for (const CommandWord& w : words.first(before)) typed += w.raw;
        if (!typed.ends_with(")"))
            if (const auto bare = function_name(typed)) {
                name = *bare;
                words = words.subspan(before + 1);
            }
    }
    if (words.empty()) return std::nullopt;
    const std::string text = polynomial_words_text(words);
    const auto read = kz::read_polynomial_text(text);
    if (!read.ok()) return std::nullopt;
    const kz::PolynomialText& function = read.value();
    if (!function.name.empty()) name = function.name;
    if (!function.gain.empty())
        return ClauseOutcome::fail("the transfer function takes numbers: the gain " + function.gain +
                                   " has no value here");
    const FunctionInputs* pair = pairs.size() == 1 ? &pairs[0] : described;
    for (const FunctionInputs& candidate : pairs)
        if (pairs.size() > 1 && !described && candidate.name == name) pair = &candidate;
    // A function said by its name ("G(s) = ...") for the pair the words describe is that pair only.
    if (described && !function.name.empty() && function.name != described->name) pair = nullptr;
    if (!pair) {
        std::string names;
        for (const FunctionInputs& candidate : pairs)
            names += (names.empty() ? "" : ", ") + candidate.name + " (" + candidate.num->symbol + ", " +
                     candidate.den->symbol + ")";
        return ClauseOutcome::fail("which transfer function? The page takes " + names);
    }
    const auto coefficients = [](const std::vector<double>& poly) {
        std::string out;
        for (double c : poly) out += (out.empty() ? "" : ", ") + exact_number_text(c == 0.0 ? 0.0 : c);
        return out;
    };
    return ClauseOutcome::result({new_set_action(pair->num->symbol, coefficients(function.numerator), std::nullopt),
                                  new_set_action(pair->den->symbol, coefficients(function.denominator), std::nullopt)});
}

// A list or matrix for the input: its field text, or why the words give none.
ClauseOutcome list_set(const ScreenInput& input, WordSpan words, const std::vector<ScreenInput>& inputs) {
    const auto value = list_set_value(input, words, inputs);
    if (!value) {
        if (auto polynomial = polynomial_set(input, words)) return std::move(*polynomial);
        return ClauseOutcome::fail(input.symbol + " takes numbers, as in " + input.value);
    }
    if (const auto* message = std::get_if<std::string>(&*value)) return ClauseOutcome::fail(*message);
    return ClauseOutcome::one(new_set_action(input.symbol, std::get<SetValue>(*value).value, std::nullopt));
}

// "P(z) = (z-0.5)(z+0.2)" on a page of one polynomial: a letter that
// usually names a polynomial, with the variable of the polynomial the page
// takes (z where its meaning says z, else s), names that polynomial input
// when it is the page's only one. None for a transfer function's letter
// (G, H, L) and where the variables differ.
std::optional<std::size_t> polynomial_named_by_letter(const std::vector<ScreenInput>& inputs, const CommandWord& name,
                                                      std::string_view variable) {
    static constexpr std::array<std::string_view, 6> kPolynomialNames = {"p", "q", "d", "a", "delta", "chi"};
    if (!is_one_of(kPolynomialNames, name.lower)) return std::nullopt;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!is_list_input(inputs[i])) continue;
        const std::vector<std::string> words = intent_detail::text_stems(inputs[i].meaning);
        if (std::find(words.begin(), words.end(), word_stem("polynomial")) == words.end()) continue;
        if (found) return std::nullopt;
        const bool in_z = std::find(words.begin(), words.end(), "z") != words.end();
        if (in_z != (variable == "z")) return std::nullopt;
        found = i;
    }
    return found;
}

// A setting of a list or matrix input ("set den to [1, 3, 2]", "set A to 0 1;
// -2 -3", "use 1, 2 for B"), or of a number input said as a list (refused);
// none for every other clause.
std::optional<ClauseOutcome> read_list_set(WordSpan clause, std::size_t start, const ScreenView& view) {
    const auto& inputs = view.inputs;
    const std::size_t n = clause.size();
    if (inputs.empty()) return std::nullopt;
    auto named = [&](WordSpan phrase) -> InputMatch {
        // "den(s)", "alpha(s)": the variable said after a polynomial's name
        // is no word of the name.
        const std::size_t n_phrase = phrase.size();
        std::string variable;
        if (n_phrase > 3 && phrase[n_phrase - 3].raw == "(" && phrase[n_phrase - 1].raw == ")" &&
            (phrase[n_phrase - 2].lower == "s" || phrase[n_phrase - 2].lower == "z")) {
            variable = phrase[n_phrase - 2].lower;
            phrase = phrase.first(n_phrase - 3);
        }
        Clause name = name_words(phrase, inputs);
        if (is_pronoun(name))
            if (const ScreenInput* last = last_set_input(view))
                return InputMatch{static_cast<std::size_t>(last - inputs.data())};
        InputMatch match = match_input(inputs, name);
        // "my characteristic polynomial is z^2 - z + 0.5": words of the
        // polynomial's role or owner that the input's meaning lacks leave
        // the name the input has ("polynomial coefficients in z").
        if (match.none()) {
            static constexpr std::array<std::string_view, 5> kRoleWords = {"characteristic", "char", "my", "our",
                                                                           "this"};
            Clause plain;
            for (const CommandWord& w : name)
                if (!is_one_of(kRoleWords, w.lower)) plain.push_back(w);
            if (!plain.empty() && plain.size() < name.size()) {
                const InputMatch retried = match_input(inputs, plain);
                if (const auto* index = retried.input(); index && is_list_input(inputs[*index])) match = retried;
            }
        }
        if (match.none() && !variable.empty() && phrase.size() == 1)
            if (const auto only = polynomial_named_by_letter(inputs, phrase[0], variable)) return InputMatch{*only};
        return match;
    };
    auto value_for = [&](const ScreenInput& input, WordSpan words) -> std::optional<ClauseOutcome> {
        // "the polynomial is now z^2 + 0.1z - 0.2": a word of time before
        // the value is none of it.
        while (!words.empty() && (words[0].lower == "now" || words[0].lower == "instead")) words = words.subspan(1);
        words = value_words(words);
        if (words.empty()) return std::nullopt;
        if (is_list_input(input)) return list_set(input, words, inputs);
        if (looks_like_list(words) && (input.type == "number" || input.type == "integer"))
            return ClauseOutcome::fail(input.symbol + " takes one number, not a list");
        return std::nullopt;
    };
    // "use [1, 3, 2] for den": the value before "for", the input after it.
    for (std::size_t f = start + 1; f < n; ++f) {
        if (clause[f].lower != "for") continue;
        const InputMatch match = named(clause.subspan(f + 1));
        if (const auto* index = match.input())
            if (is_list_input(inputs[*index])) return value_for(inputs[*index], clause.subspan(start, f - start));
        break;
    }
    // "set the denominator of G2 to s^2 + 1": the first joining word after a
    // name of an input ends the name.
    std::optional<std::string> ambiguity;
    for (std::size_t j = start; j < n; ++j) {
        if (!is_one_of(kListJoins, clause[j].lower) || modal_words_before(clause, j + 1) == 2) continue;
        const std::size_t modal = modal_words_before(clause, j);
        if (j - modal <= start) continue;
        const InputMatch match = named(clause.subspan(start, j - modal - start));
        if (const auto* error = match.error()) {
            if (!ambiguity) ambiguity = *error;
            continue;
        }
        const auto* index = match.input();
        if (!index) continue;
        if (auto outcome = value_for(inputs[*index], clause.subspan(j + 1))) return outcome;
        return std::nullopt;
    }
    if (ambiguity && looks_like_list(clause.subspan(start))) return ClauseOutcome::fail(*ambiguity);
    // "coeffs 2 4 6 8", "make the denominator (s+10)^2": a list input's name
    // and its value with no joining word; the value begins at the first
    // number, bracket or power of the variable ("4s^2 + 8s + 16", "s^2 + 1"),
    // or at the variable itself ("den s(s+2)(s+4)": its factor s is part of
    // the value).
    for (std::size_t k = start + 1; k < n; ++k) {
        const std::string& w = clause[k].lower;
        // A power may be typed as a superscript ("z³", "s²").
        const std::string_view after_variable = std::string_view(w).substr(1);
        const bool superscript = after_variable.starts_with("\u00B2") || after_variable.starts_with("\u00B3") ||
                                 after_variable.starts_with("\u00B9") || after_variable.starts_with("\u2070") ||
                                 (after_variable.size() >= 3 && after_variable.starts_with("\xE2\x81") &&
                                  static_cast<unsigned char>(after_variable[2]) >= 0xB4 &&
                                  static_cast<unsigned char>(after_variable[2]) <= 0xB9);
        const bool variable =
            (w[0] == 's' || w[0] == 'z') &&
            (w.size() == 1 || superscript || std::string_view("(*+-^").find(w[1]) != std::string_view::npos);
        // "Q diag(3, 1)", "Q eye(2)": a matrix written as a function of its
        // entries or of its order begins at the function's name.
        const bool matrix_function = (w.starts_with("diag") && (w.size() == 4 || w[4] == '(')) ||
                                     (w.starts_with("eye") && (w.size() == 3 || w[3] == '('));
        const bool begins_value = w.starts_with('(') || w.starts_with('[') ||
                                  std::isdigit(static_cast<unsigned char>(w[0])) || variable || matrix_function ||
                                  parse_number_words(clause, k).has_value();
        if (!begins_value) continue;
        // "the denominator in z", "denominator in s 1 2": the variable after
        // "in" is a word of the name, which says what the polynomial is in.
        if (variable && w.size() == 1 && clause[k - 1].lower == "in") continue;
        const InputMatch match = named(clause.subspan(start, k - start));
        const auto* index = match.input();
        if (!index || !is_list_input(inputs[*index])) return std::nullopt;
        return value_for(inputs[*index], clause.subspan(k));
    }
    return std::nullopt;
}

// A unit said for an input of the model that shows no unit of its own: the
// value in the unit the input's kind or meaning names ("20 ms" for a sampling
// period in seconds is 0.02, "2 Hz" for an angular frequency 4π), by the
// question reader's rule; a percentage only where the meaning counts in
// percent. None for every other input and number, which the unit table rules.
std::optional<std::variant<SetValue, std::string>> stated_set_value(const ScreenView& view, const ScreenInput& input,
                                                                    const NumberRead& number) {
    if (!number.unit || *number.unit == "k" || *number.unit == "M" || input.has_unit) return std::nullopt;
    if (*number.unit == "%" && input.meaning.find('%') == std::string::npos &&
        kz::lower_text(input.meaning).find("percent") == std::string::npos)
        return std::nullopt;
    const auto converted = stated_value(view, input, number);
    if (!converted) return std::nullopt;
    if (std::holds_alternative<std::string>(*converted)) {
        // A rate said for a period ("sample at 100 Hz" for a sampling period
        // in seconds) is the inverse of the period. Only a period inverts so:
        // a time constant, a delay or a time said in hertz has no one value
        // in seconds (a corner at 2 Hz is a time constant of 1/(2 pi 2) s,
        // not 0.5 s), so it keeps the refusal of the unit.
        const std::string unit = kz::lower_text(*number.unit);
        const bool period_input = kz::lower_text(input.meaning).find("period") != std::string::npos;
        const double scale = !period_input   ? 0
                             : unit == "hz"  ? 1
                             : unit == "khz" ? 1e3
                             : unit == "mhz" ? (*number.unit == "mHz" ? 1e-3 : 1e6)
                                             : 0;
        NumberRead second = number;
        second.value = 1;
        second.unit = "s";
        const auto period = stated_value(view, input, second);
        if (scale > 0 && number.value > 0 && period && std::holds_alternative<double>(*period))
            return SetValue{exact_number_text(std::get<double>(*period) / (number.value * scale)), std::nullopt};
        return std::get<std::string>(*converted);
    }
    const double value = std::get<double>(*converted);
    return SetValue{value == number.value ? number.text : exact_number_text(value), std::nullopt};
}

ClauseOutcome checked_set(const ScreenView& view, const ScreenInput& input, const NumberRead& number) {
    auto checked = check_set_value(view, input, number);
    if (auto* message = std::get_if<std::string>(&checked)) return ClauseOutcome::fail(std::move(*message));
    auto& value = std::get<SetValue>(checked);
    // A number outside the bounds the input declares, or its meaning states
    // ("damping ratio (0 <= zeta < 1)"), is refused, never set.
    if (!value.unit && is_plain_number(value.value)) {
        double x = 0;
        const char* first = value.value.data() + (value.value.starts_with('+') ? 1 : 0);
        const auto read = std::from_chars(first, value.value.data() + value.value.size(), x);
        if (read.ec == std::errc() && read.ptr == value.value.data() + value.value.size())
            if (auto refusal = bound_refusal(view, input, x, value.value))
                return ClauseOutcome::fail(std::move(*refusal));
    }
    return ClauseOutcome::one(new_set_action(input.symbol, std::move(value.value), std::move(value.unit)));
}

// The number set on the input a match names: refused with the match's
// reason, or with the options of a choice or a switch; nullopt when the
// match names no input.
std::optional<ClauseOutcome> set_matched(const ScreenView& view, const InputMatch& match, const NumberRead& number) {
    if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
    const auto* index = match.input();
    if (!index) return std::nullopt;
    const ScreenInput& input = view.inputs[*index];
    if (input.type == "choice" || input.type == "boolean") return ClauseOutcome::fail(one_of_message(input));
    return checked_set(view, input, number);
}

// Whether a number said with a unit fits an input as a value of its
// quantity: the unit's base is the input's own, or the question reader's
// rule brings it into the unit the input's kind or meaning names. A pure
// number input takes no unit with a dimension, so it fits none.
bool unit_fits(const ScreenView& view, const ScreenInput& input, const NumberRead& number) {
    if (!number.unit || *number.unit == "%" || *number.unit == "k" || *number.unit == "M") return false;
    if (input.type != "number") return false;
    if (input.has_unit) {
        const auto given = unit_base(*number.unit);
        const auto own = unit_base(input.unit);
        return given && own && given->base == own->base;
    }
    const kz::InputSpec* spec = model_input(view, input.symbol);
    if (!spec || !kz::input_unit(*spec, ctrl::control_model().kinds)) return false;
    const auto converted = stated_value(view, input, number);
    return converted && std::holds_alternative<double>(*converted);
}

// The number a clause ends with, from `at`, with a unit typed in the
// question reader's spelling after it ("12 s", "750 ms", "0.2 Hz"); none
// when other words follow it.
std::optional<NumberRead> final_number(WordSpan clause, std::size_t at) {
    auto number = parse_number_words(clause, at);
    if (!number) return std::nullopt;
    const WordSpan rest = value_words(clause.subspan(at + number->words));
    if (!rest.empty()) {
        if (number->unit) return std::nullopt;
        const auto written = kz::read_written_unit(phrase_text(rest));
        if (!written) return std::nullopt;
        number->unit = written->text;
        number->words += rest.size();
    }
    return number;
}

// Whether an input is the time or the frequency variable of its page, the
// point a capability is evaluated at: its meaning's head is that quantity's
// name alone ("time in seconds", "angular frequency in rad/s", "time after
// the step"), never a parameter counted in the same unit ("time constant",
// "time of the peak", "natural frequency").
bool is_evaluation_variable(const ScreenInput& input) {
    const std::vector<std::string> head = intent_detail::text_stems(intent_detail::meaning_head(input.meaning));
    std::size_t name = 0;
    if (!head.empty() && head[0] == "time") name = 1;
    if (!head.empty() && head[0] == word_stem("frequency")) name = 1;
    if (head.size() >= 2 && head[0] == word_stem("angular") && head[1] == word_stem("frequency")) name = 2;
    if (name == 0) return false;
    return head.size() == name || head[name] == "after" || head[name] == "since";
}

// "evaluate it at 0.2 Hz", "compute at t = 750 ms", "check it at 10 rad/s":
// the point at which the page is evaluated, said with a verb of working it
// out or of looking at it. A number with a unit is set on the page's one
// time or frequency variable whose quantity the unit is; the words of a
// setting after "at" are read as that setting. None for a clause of another
// kind.
std::optional<ClauseOutcome> evaluate_at(WordSpan whole_clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 11> kVerbs = {
        "evaluate", "compute", "calculate", "recompute", "solve", "check", "see", "show", "view", "examine", "inspect"};
    // "look at 0.5 Hz instead": a look at a quantity with its unit moves the
    // page's time or frequency to it; a trailing "instead" or "now" adds nothing.
    const WordSpan clause = value_words(whole_clause);
    // "at 10 rad/s", "now at 5 rad/s": a quantity with its unit after a bare
    // "at" is a look at it.
    if (clause.size() > 1 && clause[0].lower == "at") {
        Clause look = {CommandWord{"look", "look"}};
        look.insert(look.end(), clause.begin(), clause.end());
        return evaluate_at(look, view);
    }
    // "go to 3 rad/s", "move to t = 2 s", "jump to 5 s": a move to a quantity
    // with its unit, or to an assignment, is a look at it.
    static constexpr std::array<std::string_view, 4> kMoves = {"go", "move", "jump", "skip"};
    if (clause.size() > 2 && is_one_of(kMoves, clause[0].lower) && clause[1].lower == "to" &&
        view.view == "capability") {
        const auto number = final_number(clause, 2);
        const bool assignment = clause.size() > 4 && clause[3].lower == "=";
        if ((number && number->unit && *number->unit != "%") || assignment) {
            Clause look = {CommandWord{"look", "look"}, CommandWord{"at", "at"}};
            look.insert(look.end(), clause.begin() + 2, clause.end());
            return evaluate_at(look, view);
        }
    }
    const bool look = clause.size() > 2 && clause[0].lower == "look" && clause[1].lower == "at";
    if (look && view.view == "capability") {
        const auto number = final_number(clause, 2);
        if (!number || !number->unit) return std::nullopt;
    } else if (clause.empty() || !is_one_of(kVerbs, clause[0].lower) || view.view != "capability") {
        return std::nullopt;
    }
    std::size_t at = 1;
    if (at < clause.size() && (clause[at].lower == "it" || clause[at].lower == "this" || clause[at].lower == "again"))
        ++at;
    // "evaluate the response at 3 Hz": a few words for what is evaluated,
    // none of them naming an input, stand before the "at" of a quantity.
    static constexpr std::size_t kMostWhatWords = 4;
    std::size_t what_end = at;
    while (what_end < clause.size() && what_end - at < kMostWhatWords && clause[what_end].lower != "at") ++what_end;
    const bool what_said = what_end > at && what_end < clause.size() && clause[what_end].lower == "at";
    if (what_said) {
        const Clause what = name_words(clause.subspan(at, what_end - at), view.inputs);
        if (!match_input(view.inputs, what).none()) return std::nullopt;
        at = what_end;
    }
    if (at >= clause.size() || clause[at].lower != "at") return std::nullopt;
    ++at;
    if (at >= clause.size()) return std::nullopt;
    if (const auto number = final_number(clause, at)) {
        if (!number->unit) return std::nullopt;
        const ScreenInput* found = nullptr;
        for (const ScreenInput& input : view.inputs) {
            if (!is_evaluation_variable(input) || !unit_fits(view, input, *number)) continue;
            if (found) return ClauseOutcome::fail(which_input(view.inputs));
            found = &input;
        }
        if (!found)
            return ClauseOutcome::fail("no time or frequency input of this page takes " +
                                       phrase_text(clause.subspan(at)) + ": its inputs are " +
                                       input_symbols_text(view.inputs));
        return checked_set(view, *found, *number);
    }
    if (what_said) return std::nullopt;
    ClauseOutcome setting = read_set(clause.subspan(at), view);
    if (setting.is_result() && !setting.actions.empty()) return setting;
    if (setting.is_failure()) return setting;
    return std::nullopt;
}

// "the 63.2% point was reached at 12 s", "the peak was reached at 0.6 s": the
// value is the time at which something the words name was reached. The words
// name one input, or fit several and the unit of the value fits one of them;
// a level said in percent names the input whose meaning holds that level
// ("time to 63.2 % of the change"). None for a clause of another kind.
std::optional<ClauseOutcome> reached_at(WordSpan clause, std::size_t start, const ScreenView& view) {
    // "came at", "occurred at": the moment something was seen, as "reached at".
    static constexpr std::array<std::string_view, 8> kReached = {"reached",  "attained", "hit",      "came",
                                                                 "occurred", "happened", "appeared", "arrived"};
    static constexpr std::array<std::string_view, 6> kBeing = {"is", "was", "were", "are", "been", "be"};
    const auto moment_word = [&](std::size_t i) {
        return i < clause.size() && (clause[i].lower == "at" || clause[i].lower == "after");
    };
    const auto level_at = [&](std::size_t i) -> std::size_t {
        const auto level = parse_number_words(clause, i);
        return level && level->unit == "%" ? level->words : 0;
    };
    std::size_t verb = start;
    while (verb < clause.size() && !is_one_of(kReached, clause[verb].lower)) ++verb;
    // The subject, the words before the moment, and where the moment's number begins.
    Clause subject;
    std::size_t moment = 0;
    // Whether only the level names the input: a subject said with no verb
    // of reaching, or after it, is read by the level alone.
    bool by_level = true;
    if (verb < clause.size() && verb > start && moment_word(verb + 1)) {
        // "the 63.2 % point came at 15 s"
        std::size_t end = verb;
        while (end > start && is_one_of(kBeing, clause[end - 1].lower)) --end;
        subject.assign(clause.begin() + static_cast<std::ptrdiff_t>(start),
                       clause.begin() + static_cast<std::ptrdiff_t>(end));
        moment = verb + 2;
        by_level = false;
    } else if (const std::size_t level = verb + 1 < clause.size() ? level_at(verb + 1) : 0;
               level > 0 && moment_word(verb + 1 + level)) {
        // "it reached 63.2 % at 15 s": the level said after the verb.
        subject.assign(clause.begin() + static_cast<std::ptrdiff_t>(verb + 1),
                       clause.begin() + static_cast<std::ptrdiff_t>(verb + 1 + level));
        moment = verb + 2 + level;
    } else if (verb == clause.size()) {
        // "the 63.2 % point is at 15 s", "63.2 % at 15 s": a level with no
        // verb of reaching, at a moment.
        std::size_t at = start;
        while (at < clause.size() && !moment_word(at)) ++at;
        std::size_t end = at;
        while (end > start && is_one_of(kBeing, clause[end - 1].lower)) --end;
        bool levelled = false;
        for (std::size_t i = start; i < end && !levelled; ++i) levelled = level_at(i) > 0 && i + level_at(i) <= end;
        if (!levelled || at + 1 >= clause.size()) return std::nullopt;
        subject.assign(clause.begin() + static_cast<std::ptrdiff_t>(start),
                       clause.begin() + static_cast<std::ptrdiff_t>(end));
        moment = at + 1;
    } else {
        return std::nullopt;
    }
    if (moment >= clause.size()) return std::nullopt;
    const auto number = final_number(clause, moment);
    if (!number) return std::nullopt;
    const Clause name = name_words(subject, view.inputs);
    if (name.empty()) return std::nullopt;
    const InputMatch match = by_level ? InputMatch{} : match_input(view.inputs, name);
    if (match.input()) return set_matched(view, match, *number);
    if (!number->unit) return match.error() ? std::optional(ClauseOutcome::fail(*match.error())) : std::nullopt;
    // A level in percent: the inputs whose meanings hold it, of the value's quantity.
    std::vector<std::string> levels;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto level = parse_number_words(name, i);
        if (level && level->unit == "%") levels.push_back(level->text);
    }
    const auto holds_level = [&](const ScreenInput& input) {
        return std::all_of(levels.begin(), levels.end(), [&](const std::string& level) {
            return input.meaning.find(level + " %") != std::string::npos ||
                   input.meaning.find(level + "%") != std::string::npos;
        });
    };
    std::vector<std::string> content;
    for (const std::string& w : intent_detail::content_words(name))
        if (!is_plain_number(w) && w != "%") content.push_back(w);
    const ScreenInput* found = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (!unit_fits(view, input, *number)) continue;
        const std::vector<std::string> words = intent_detail::meaning_words(input.meaning);
        const bool named =
            levels.empty()
                ? !content.empty() && std::all_of(content.begin(), content.end(),
                                                  [&](const std::string& w) {
                                                      return std::find(words.begin(), words.end(), w) != words.end();
                                                  })
                : holds_level(input);
        if (!named) continue;
        if (found) return ClauseOutcome::fail(which_input(view.inputs));
        found = &input;
    }
    if (!found) return match.error() ? std::optional(ClauseOutcome::fail(*match.error())) : std::nullopt;
    return checked_set(view, *found, *number);
}

// A complex number said as "a ± bj", "a + bj", "a - j b" (or with "i"): its
// real part, its imaginary part, and whether it was said as a pair (±).
struct ComplexSaid {
    double re = 0;
    double im = 0;
    bool pair = false;
};

std::optional<ComplexSaid> complex_said(WordSpan words) {
    std::string text;
    for (const CommandWord& w : words) text += w.lower;
    std::size_t i = 0;
    const auto number = [&]() -> std::optional<double> {
        std::size_t j = i;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.')) ++j;
        const auto value = intent_detail::read_decimal(std::string_view(text).substr(i, j - i));
        if (value) i = j;
        return value;
    };
    const auto imaginary_unit = [&] {
        if (i >= text.size() || (text[i] != 'j' && text[i] != 'i')) return false;
        ++i;
        return true;
    };
    ComplexSaid out;
    // A number on the imaginary axis: "2j", "-0.5i", "j2", "j".
    const auto imaginary_alone = [&]() -> std::optional<ComplexSaid> {
        const std::size_t from = i;
        std::optional<double> im;
        if (imaginary_unit()) {
            im = i == text.size() ? std::optional(1.0) : number();
        } else if ((im = number())) {
            if (i < text.size() && text[i] == '*') ++i;
            if (!imaginary_unit()) im.reset();
        }
        if (im && i == text.size()) return ComplexSaid{0.0, *im, false};
        i = from;
        return std::nullopt;
    };
    if (auto alone = imaginary_alone()) return alone;
    const auto re = number();
    if (!re) return std::nullopt;
    out.re = *re;
    double sign = 0;
    for (const std::string_view mark : {"\u00b1", "+/-", "+-", "+", "-"}) {
        if (text.compare(i, mark.size(), mark) != 0) continue;
        out.pair = mark != "+" && mark != "-";
        sign = mark == "-" ? -1 : 1;
        i += mark.size();
        break;
    }
    if (sign == 0 || i >= text.size() || text[i] == '-' || text[i] == '+') return std::nullopt;
    std::optional<double> im;
    if (imaginary_unit()) {
        // "j5", "j*5", "j" alone for 1.
        if (i < text.size() && text[i] == '*') ++i;
        im = i == text.size() ? std::optional(1.0) : number();
    } else {
        im = number();
        if (im && i < text.size() && text[i] == '*') ++i;
        if (!im || !imaginary_unit()) return std::nullopt;
    }
    if (!im || i != text.size()) return std::nullopt;
    out.im = sign * *im;
    return out;
}

// "the poles are at -2 ± 5j", "the test point is -1 + 2j": a complex number
// for a page that takes one as a real-part and an imaginary-part input,
// whose meanings both hold the words naming it. A real part the meaning
// states as the negative of the input ("the poles' real part is -sigma")
// sets the input to minus the real part; a pair (±) gives the size of its
// imaginary part. None for a clause of another kind.
std::optional<ClauseOutcome> complex_set(WordSpan clause, std::size_t start, const ScreenView& view) {
    static constexpr std::array<std::string_view, 12> kJoins = {"is", "are", "was",  "were", "=",     "at",
                                                                "to", "lie", "lies", "sit",  "equal", "equals"};
    const ScreenInput* real = nullptr;
    const ScreenInput* imaginary = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "number") continue;
        const std::string meaning = kz::lower_text(input.meaning);
        for (const auto& [words, part] : {std::pair{"real part", &real}, std::pair{"imaginary part", &imaginary}}) {
            if (meaning.find(words) == std::string::npos) continue;
            if (*part) return std::nullopt;
            *part = &input;
        }
    }
    if (!real || !imaginary) return std::nullopt;
    std::size_t join = start;
    while (join < clause.size() && !is_one_of(kJoins, clause[join].lower)) ++join;
    std::size_t value = join;
    while (value < clause.size() && is_one_of(kJoins, clause[value].lower)) ++value;
    // "test point -1 + 2j": the number may follow the name with no word
    // between them.
    if (join == clause.size())
        for (std::size_t k = start + 1; k < clause.size(); ++k)
            if (complex_said(value_words(clause.subspan(k)))) {
                join = value = k;
                break;
            }
    if (join == start || value >= clause.size()) return std::nullopt;
    const auto said = complex_said(value_words(clause.subspan(value)));
    if (!said) return std::nullopt;
    // "s = -2 + j" for inputs s_re and s_im: the point named by the symbol
    // the two inputs' symbols share.
    const auto shared_symbol = [&] {
        const std::size_t cut = real->symbol.rfind('_');
        return join == start + 1 && cut != std::string::npos && cut > 0 && real->symbol.substr(cut) == "_re" &&
               imaginary->symbol == real->symbol.substr(0, cut) + "_im" &&
               clause[start].raw == real->symbol.substr(0, cut);
    };
    std::vector<std::string> content;
    for (const std::string& w : intent_detail::content_words(clause.subspan(start, join - start)))
        if (w != "real" && w != "imagin" && w != "part" && w != "locate") content.push_back(w);
    if (content.empty() && !shared_symbol()) return std::nullopt;
    if (!shared_symbol())
        for (const ScreenInput* input : {real, imaginary}) {
            const std::vector<std::string> words = intent_detail::meaning_words(input->meaning);
            for (const std::string& w : content)
                if (std::find(words.begin(), words.end(), w) == words.end()) return std::nullopt;
        }
    const std::string meaning = kz::lower_text(real->meaning);
    const bool negated = meaning.find("real part is -" + kz::lower_text(real->symbol)) != std::string::npos;
    const double re = negated ? -said->re : said->re;
    const double im = said->pair ? std::abs(said->im) : said->im;
    std::vector<Action> actions;
    for (const auto& [input, x] : {std::pair{real, re}, std::pair{imaginary, im}}) {
        const std::string text = exact_number_text(x == 0.0 ? 0.0 : x);
        if (auto refusal = bound_refusal(view, *input, x, text)) return ClauseOutcome::fail(std::move(*refusal));
        actions.push_back(new_set_action(input->symbol, text, std::nullopt));
    }
    return ClauseOutcome::result(std::move(actions));
}

}  // namespace

std::string input_symbols_text(const std::vector<ScreenInput>& inputs) {
    std::string out;
    for (const ScreenInput& input : inputs) {
        if (!out.empty()) out += ", ";
        out += input.symbol;
    }
    return out;
}

bool looks_like_symbol(WordSpan phrase) {
    if (phrase.size() != 1) return false;
    const std::string& raw = phrase[0].raw;
    if (raw.size() > 6) return false;
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    return kz::char_count(raw) >= 2 && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

Action new_set_action(std::string symbol, std::string value, std::optional<std::string> unit) {
    return act::Set{std::move(symbol), std::move(value), std::move(unit)};
}

std::variant<SetValue, std::string> check_set_value(const ScreenView& view, const ScreenInput& input,
                                                    const NumberRead& number) {
    if (auto stated = stated_set_value(view, input, number)) return std::move(*stated);
    if (!number.unit) {
        if (input.has_unit && !input.unit.empty()) return SetValue{number.text, input.unit};
        return SetValue{number.text, std::nullopt};
    }
    std::string unit = *number.unit;
    if (unit == "%")
        return input.symbol + " takes a value, not a percentage (say \"increase " + input.symbol + " by 10%\")";
    if (unit == "k" || unit == "M") {
        const auto base = unit_base(input.unit);
        if (!base) return input.symbol + " has no unit to put \"" + unit + "\" in front of";
        unit += base->base == "ohm" ? std::string("ohm") : std::string(base->base);
        if (!unit_base(unit)) return unit + " is not a unit";
    }
    const bool plain_type = input.type == "number" || input.type == "integer" || input.type.empty();
    if (input.has_unit || !plain_type) {
        const auto given = unit_base(unit);
        const auto own = unit_base(input.unit);
        if (given && own && given->base != own->base)
            return input.symbol + " (" + input.meaning + ") is in " + input.unit + "; " + number.text + " " + unit +
                   " is another quantity";
        return SetValue{number.text, unit};
    }
    return input.symbol + " is a pure number: it takes no unit (" + unit + ")";
}

std::optional<ClauseOutcome> read_value_by_unit(WordSpan words, const ScreenView& view,
                                                const std::vector<std::string>& taken) {
    if (words.empty()) return std::nullopt;
    const auto number = final_number(words, 0);
    if (!number || !number->unit || *number->unit == "%") return std::nullopt;
    const ScreenInput* found = nullptr;
    for (const ScreenInput& input : view.inputs) {
        if (input.type != "number" || std::find(taken.begin(), taken.end(), input.symbol) != taken.end()) continue;
        if (!unit_fits(view, input, *number)) continue;
        if (found) return std::nullopt;
        found = &input;
    }
    if (!found) return std::nullopt;
    return checked_set(view, *found, *number);
}

ClauseOutcome read_set(WordSpan clause, const ScreenView& view) {
    if (clause.empty()) return ClauseOutcome::not_mine();
    if (auto evaluated = evaluate_at(clause, view)) return std::move(*evaluated);
    // "A = 0 1; 0 0", "set A to ...": an article typed as an input's symbol
    // names that input.
    const auto is_symbol = [&](const CommandWord& w) {
        return std::any_of(view.inputs.begin(), view.inputs.end(),
                           [&](const ScreenInput& in) { return in.symbol == w.raw; });
    };
    if (is_one_of(kQuestionHeads, clause[0].lower) && !(is_a_or_an(clause[0].lower) && is_symbol(clause[0])))
        return ClauseOutcome::not_mine();
    // "look at t = 8 s", "check K = 2": a look at an assignment of an input
    // sets it. The sign may be spoken ("look at t equals forty seconds",
    // "check w equal to 3"); it is read as "=".
    const std::size_t look = clause[0].lower == "check"                                                  ? 1
                             : clause.size() > 1 && clause[0].lower == "look" && clause[1].lower == "at" ? 2
                                                                                                         : 0;
    if (look > 0 && look + 2 < clause.size() && is_symbol(clause[look])) {
        static constexpr std::array<std::string_view, 4> kEqualSigns = {"=", "equals", "equal to", "is equal to"};
        const auto sign = intent_detail::longest_leading_phrase(clause.subspan(look + 1), kEqualSigns);
        if (sign && look + 1 + *sign < clause.size()) {
            Clause assignment = {clause[look], CommandWord{"=", "="}};
            assignment.insert(assignment.end(), clause.begin() + static_cast<std::ptrdiff_t>(look + 1 + *sign),
                              clause.end());
            return read_set(assignment, view);
        }
    }
    const std::size_t n = clause.size();
    std::size_t start = 0;
    while (start < n && is_one_of(kLeadingWords, clause[start].lower) &&
           !(is_a_or_an(clause[start].lower) && is_symbol(clause[start])))
        ++start;
    const bool verb = is_setting_verb(clause[0].lower);
    const auto& inputs = view.inputs;

    if (auto function = function_set(clause, start, view)) return std::move(*function);
    if (auto complex = complex_set(clause, start, view)) return std::move(*complex);
    if (auto reached = reached_at(clause, start, view)) return std::move(*reached);
    if (auto list = read_list_set(clause, start, view)) return std::move(*list);

    // "use 5 volts for VCC": the number ends right before "for".
    std::size_t for_at = start;
    while (for_at < n && clause[for_at].lower != "for") ++for_at;
    if (for_at < n && for_at > start) {
        std::optional<NumberRead> number;
        std::size_t at = start;
        for (; at < for_at && !number; ++at) number = parse_number_words(clause, at);
        if (number && at - 1 + number->words == for_at) {
            const WordSpan phrase = clause.subspan(for_at + 1);
            const InputMatch match = match_input(inputs, phrase);
            if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
            if (const auto* index = match.input()) return checked_set(view, inputs[*index], *number);
            if (verb && !inputs.empty()) return ClauseOutcome::fail(no_such_input(phrase, inputs));
            return ClauseOutcome::not_mine();
        }
    }

    // "put the zero at 2": "zero" names an input when a number follows its
    // "at" and an input is a zero by its own words ("zero corner
    // frequency"), not one that only mentions a zero ("w_c / zero");
    // elsewhere it is a number.
    const auto zero_names_input = [&](std::size_t i) {
        if (clause[i].lower != "zero" || i + 2 >= n || clause[i + 1].lower != "at" ||
            !parse_number_words(clause, i + 2))
            return false;
        return std::any_of(inputs.begin(), inputs.end(), [](const ScreenInput& in) {
            const std::vector<std::string> stems = intent_detail::text_stems(in.meaning);
            return !stems.empty() && stems.front() == "zero";
        });
    };
    // "set the 63.2 % time to 13": a level in percent that an input's
    // meaning holds, with a number after it, is part of the name.
    const auto level_of_name = [&](std::size_t i, const NumberRead& read) {
        if (!level_in_name(inputs, clause, i, read)) return false;
        for (std::size_t j = i + read.words + 1; j < n; ++j)
            if (parse_number_words(clause, j)) return true;
        return false;
    };
    std::optional<NumberRead> number;
    std::size_t number_at = start;
    for (; number_at < n; ++number_at)
        if (!zero_names_input(number_at) && (number = parse_number_words(clause, number_at)) &&
            !level_of_name(number_at, *number))
            break;
    if (number_at == n) number.reset();

    if (number) {
        // A unit the unit words do not know, as the question reader spells
        // units ("rad/sec", "radians per second", "minutes").
        if (!number->unit) {
            const WordSpan rest = value_words(clause.subspan(number_at + number->words));
            if (!rest.empty())
                if (const auto written = kz::read_written_unit(phrase_text(rest))) {
                    number->unit = written->text;
                    number->words += rest.size();
                }
        }
        // "use a 1 % settling band", "try a 10 ms sampling period": the
        // number before the name of the input it is for.
        if (number_at == start && (clause[0].lower == "use" || clause[0].lower == "try")) {
            const WordSpan rest = value_words(clause.subspan(number_at + number->words));
            if (!rest.empty()) {
                const Clause name = name_words(rest, inputs);
                if (auto set = set_matched(view, match_input(inputs, name), *number)) return std::move(*set);
            }
        }
        // "overshoot 4.3 % max", "settling time 2 s at most": a value said
        // as the limit a design must meet is the value to design for.
        static constexpr std::array<std::string_view, 6> kBounds = {"max",     "maximum", "tops",
                                                                    "at most", "or less", "at the most"};
        for (std::size_t i = number_at + number->words; i < n;) {
            if (is_one_of(kTrailingWords, clause[i].lower)) {
                ++i;
            } else if (const auto bound = intent_detail::longest_leading_phrase(clause.subspan(i), kBounds)) {
                i += *bound;
            } else {
                return ClauseOutcome::not_mine();
            }
        }

        const Clause name = name_words(clause.subspan(start, number_at - start), inputs);
        // "Ki by 2", "zeta by 0.1": an amount after "by" is what a value
        // changes by, never the value itself; the verb of the change is not
        // said, so nothing is set.
        if (number_at > start && clause[number_at - 1].lower == "by") {
            if (name.empty() || is_pronoun(name)) return ClauseOutcome::not_mine();
            return ClauseOutcome::fail("\"" + phrase_text(clause) +
                                       "\" says an amount to change by, not a value: say \"increase ... by ...\", "
                                       "\"reduce ... by ...\" or \"set ... to ...\"");
        }

        if (!name.empty() && !is_pronoun(name)) {
            InputMatch match = match_input(inputs, name);
            // "the sampling rate" given in Hz names the sampling period: a
            // rate or frequency named for no input is the period it inverts.
            const std::string given_unit = number->unit ? kz::lower_text(*number->unit) : std::string();
            if (match.none() && (given_unit == "hz" || given_unit == "khz") &&
                (name.back().lower == "rate" || name.back().lower == "frequency" || name.back().lower == "freq")) {
                Clause period = name;
                period.back() = CommandWord{"period", "period"};
                match = match_input(inputs, period);
            }
            if (auto set = set_matched(view, match, *number)) return std::move(*set);
            const bool equals = number_at > 0 && clause[number_at - 1].lower == "=";
            // With no capability open, any one word set to a number names an
            // input that is not there ("set T to 0.2").
            const bool no_page = view.view != "capability" && verb && name.size() == 1;
            if (((verb || equals) && looks_like_symbol(name)) || no_page) {
                if (inputs.empty())
                    return ClauseOutcome::fail("no capability is open, so there is no input \"" + phrase_text(name) +
                                               "\" (open one first)");
                return ClauseOutcome::fail(no_such_input(name, inputs));
            }
            return ClauseOutcome::not_mine();
        }

        // The input that the last setting of this command named.
        if (const ScreenInput* last = last_set_input(view)) {
            if (name.empty() && !verb) return ClauseOutcome::not_mine();
            return checked_set(view, *last, *number);
        }
        if (!name.empty()) return ClauseOutcome::fail(which_input(inputs));
        return ClauseOutcome::not_mine();
    }

    // A value in words.
    std::size_t join = start;
    while (join < n && !is_one_of(kJoiningWords, clause[join].lower)) ++join;
    if (join == n) {
        if (!verb && start == 0)
            if (ClauseOutcome lone = match_lone_choice(view, clause); !lone.is_not_mine()) return lone;
        return match_choice_value(verb, view, clause, start);
    }
    const InputMatch match = match_input(inputs, clause.subspan(start, join - start));
    if (const auto* error = match.error()) return ClauseOutcome::fail(*error);
    if (match.none()) return match_choice_value(verb, view, clause, start);
    const ScreenInput& input = inputs[*match.input()];
    const WordSpan after = clause.subspan(join + 1);
    if (input.type == "choice" || input.type == "boolean") {
        auto value = choice_value_of_input(input, after);
        if (!value) {
            const std::string values = input.type == "boolean" ? "true, false" : kz::join_text(input.choices, ", ");
            return ClauseOutcome::fail(input.symbol + " is one of: " + values);
        }
        return ClauseOutcome::one(new_set_action(input.symbol, std::move(*value), std::nullopt));
    }
    if (input.type == "number" || input.type == "integer") return ClauseOutcome::not_mine();
    if (after.empty()) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(new_set_action(input.symbol, phrase_text(after), std::nullopt));
}

}  // namespace kestro

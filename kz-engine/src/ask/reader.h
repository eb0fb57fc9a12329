// The question reader's own declarations, shared by the sources of
// kz-engine/src/ask/ and tested by the engine's reader tests; what is used
// outside the reader is in kz/ask.h.
//
// * Tokens and words: normalised content words, the one form in which
//   question words and capability words are compared everywhere.
// * Word lists and word matching: the stop words, the list nouns, label
//   words and the small set and sequence tests the capability reader uses.
// * Documented questions: the unit after a slot's number, value comparisons
//   and the documented question of one "forms" entry.
// * Values a question writes over several tokens (expressions, complex
//   numbers, delays, matrices), found once per question, and the symbols
//   they are given to.
// * The capability word index: the parts it is built from.
// * The capability search: the word forms of a query word.
// * The asked phrase: the request word, the words naming the asked quantity
//   and the output of a procedure they name.
// * Value placement: the words around a stated value, their score against an
//   input's words, and the greedy assignment of values to inputs with a
//   margin against close competitors.
// * Reading one capability with the question's values already found.
// * Ranking: the order of readings, the readings that come close to the
//   chosen one, and whether two readings ask for the same thing.
// * Answer records: the JSON object that answers a question, with the
//   "answer" object of the run of a complete reading.
// * The quantity reader: a question read against a model's formula relations
//   with the pack's labels, kinds and terms.
// * The choice among ranked readings, the last step of `ask`.
//
// As in kz/ask.h nothing here fails and every function may run on any
// thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/ask.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/pack.h"

namespace kz {

// A string compared with a text written in the reader's code (a token's
// word against "at", its text against "("): the reader makes millions of
// these comparisons, most between texts of different lengths. Always
// inlined, the written text's length is known where it is compared, and
// the lengths are compared before the bytes; the standard comparison
// measures the written text on every call. The result is the same.
[[gnu::always_inline]] inline bool operator==(const std::string& a, const char* b) noexcept {
    return std::string_view(a) == std::string_view(b);
}

// ---- Tokens ------------------------------------------------------------------

// The reading limits of a text: characters read and tokens made.
inline constexpr std::size_t kQuestionCharLimit = 2000;
inline constexpr std::size_t kQuestionTokenLimit = 400;

// The matching form of one lower-case word: a single Greek letter becomes its
// name ("μ" -> "mu"), plural endings go ("poles" -> "pole", "frequencies" ->
// "frequency"); "times", words under 4 characters and words ending in "ss",
// "us" or "is" stay.
std::string normalize_word(std::string_view word);

// The normalised content words of a text, in order, duplicates kept: every
// word token that is not a stop word, and for a hyphenated word also each of
// its pieces that is not one ("time-constants" -> "time-constant", "time",
// "constant").
std::vector<std::string> content_words(std::string_view text);

// The tokens with each value written in number words ("a gain of three",
// "twelve seconds", "a damping ratio of zero point six four", "at minus
// two") made the number token its digits would be: number words right
// after a word that states a value ("of", "is", "=", "to", "be", "was",
// "at", "with", "were", "equal(s)") and ending the clause or the sentence,
// or followed by a unit; after a value word a leading "minus" or
// "negative" is its sign. Number words that count ("two poles", "five
// cycles later", "one of the poles", "two degrees of freedom"), that are
// no English number ("one zero") or that are part of a word ("second-order",
// "two-degree-of-freedom") stay words.
std::vector<Token> read_value_words(std::vector<Token> tokens);

// ---- Word sets and word lists ------------------------------------------------

// Whether the word is one of a list's (an array of words, or the words
// written at the call).
template <typename List>
bool among(std::string_view w, const List& list) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
}
inline bool among(std::string_view w, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// A word at `k` that the word before it counts ("a double pole", "a triple
// zero", "a double integrator"): the count is written as it is, no typing
// error of another word and no operation asked.
inline bool counted_noun_at(std::span<const Token> tokens, std::size_t k) {
    static constexpr std::array<std::string_view, 3> kCountedNouns = {"pole", "zero", "integrator"};
    return k < tokens.size() && tokens[k].kind == TokenKind::word &&
           among(normalize_word(tokens[k].lower), kCountedNouns);
}

// Inserts a word; true when it was already there.
bool word_set_insert(WordSet& set, std::string word);

// The 110 words that carry no content, compared byte for byte with a
// lower-case word.
extern const std::array<std::string_view, 111> STOP_WORDS;
// The 26 nouns that only say that values form a collection ("set", "data",
// "sample", ...), compared with a normalised lower-case word.
extern const std::array<std::string_view, 26> LIST_NOUNS;

bool is_stop_word(std::string_view word);
bool is_list_noun(std::string_view word);
// A word of the English word list the program carries, compared in lower
// case as written ("minimum", "settings"): such a word is meant as written,
// never a typing error of a vocabulary word.
bool is_english_word(std::string_view lower);
// The end of a range a word names: "lower" for "lower", "minimum",
// "smallest", ...; "upper" for "upper", "maximum", "largest", "critical".
std::optional<std::string_view> range_end_of(std::string_view word);
// The event a verb of arrival at `verb` names ("reach its first peak",
// "hit the maximum": the peak), or none.
std::optional<std::string> reached_event(std::span<const Token> tokens, std::size_t verb);

// A normalised word of at least 3 characters that is neither a stop word nor
// a list noun.
bool is_label_word(std::string_view word);
// Inserts normalize_word(text) unless that is a stop word or a list noun.
void add_label_word(WordSet& set, std::string_view text);

// A telling word of a text: the normalised word and, for a piece of a
// hyphenated word, that whole word (apostrophes removed).
struct LabelCandidate {
    std::string word;
    std::optional<std::string> whole;
    bool operator==(const LabelCandidate&) const = default;
};
// The label words of a text in text order: each hyphen piece that is a label
// word, with its whole word; each other word whose normalised form is a label
// word and which is not itself a stop word.
std::vector<LabelCandidate> label_candidates(std::string_view text);
// Sorts by word; for equal words one without `whole` first, then by `whole`.
void sort_label_candidates(std::vector<const LabelCandidate*>& list);

// The next word of words[cursor...] that is a label word and not excluded;
// the cursor moves past every word looked at.
std::optional<std::string> next_label_word(std::span<const std::string> words, std::size_t& cursor,
                                           const WordSet& excluded);

// The lower-case pieces of every word token split at "-", apostrophes
// removed, empty pieces dropped; not normalised, stop words kept.
std::vector<std::string> token_words(std::span<const Token> tokens);
// The normalised pieces of a word split at "-", empty pieces included.
std::vector<std::string> hyphen_pieces(std::string_view word);
// Inserts the normalised pieces of a text split at "_", empty pieces included.
void add_underscore_pieces(WordSet& set, std::string_view text);

// The next word of `set`, from the cursor on in the set's own order, that
// `other` lacks and that is not "and"; the cursor moves past it. Start with
// cursor = set.begin().
std::optional<std::string> next_missing_word(const WordSet& set, const WordSet& other, WordSet::const_iterator& cursor);

// The position of the next phrase of phrases[cursor...] whose normalised
// phrase_words occur in `words` as a run of consecutive entries; the cursor
// moves past it. A phrase without words never matches.
std::optional<std::size_t> next_phrase_in(std::span<const std::string> phrases, std::size_t& cursor,
                                          std::span<const std::string> words);

// The number of words both sets hold.
std::size_t count_common_words(const WordSet& a, const WordSet& b);

// ---- Documented questions -----------------------------------------------------

// The unit written after a number: its text (the unit tokens' texts joined),
// the parsed unit and the number of tokens it covers (1 to 7).
struct UnitAfter {
    std::string text;
    Unit unit;
    std::size_t count = 0;
};

// The longest unit of up to 7 tokens written right after the number token at
// `index` ('5 m/s' -> "m/s" over 3 tokens; '5 m / s' -> "m"), or nothing.
std::optional<UnitAfter> read_unit_after(std::span<const Token> tokens, std::size_t index);

// Numbers within a relative 1e-9 of each other (both finite), or arrays of
// the same length whose elements are pairwise close; false for anything else.
bool values_close(const json::Value& a, const json::Value& b);

// The documented question of one "forms" entry of a model's pack, with the
// slots that are unambiguous and confirmed by the form's checks; nothing for
// a form that cannot be used.
std::optional<DocumentedQuestion> documented_questions(const Model& model, const json::Value& form);

// Two documented values agree: numbers within a relative 1e-6, lists and
// list texts element by element, other texts token by token; with `si_mode`
// two objects by their "si" numbers.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode);

// ---- Polynomials and units written in questions and commands ------------------

// Values a question writes over several tokens, found once per question and
// read by every capability: a polynomial or transfer function (with the
// name of its "G(s) =" prefix, or the word before its "=": "den" of "den =
// s^2 + 3s + 2"), and a complex number ("-1 + 2j", "-2 ± 3j", "2j"; named by
// the word before its "=", "s" of "s = -1 + j"; "±" gives the positive
// imaginary part).
struct WrittenExpression {
    std::size_t begin = 0;  // the token range, prefix and "= 0" included
    std::size_t end = 0;
    PolynomialText value;
    std::string name;
    // A closed-loop characteristic equation "1 + K/(s(s+2)) = 0": `value`
    // is the loop transfer function after "1 +".
    bool loop = false;
    // The one transfer function of a question that closes it with unity
    // negative feedback ("is 5/(s(s+1)) stable with unity feedback"): the
    // loop's characteristic polynomial is its denominator plus numerator.
    bool unity_loop = false;
};
struct WrittenComplex {
    std::size_t begin = 0;
    std::size_t end = 0;
    double re = 0.0;
    double im = 0.0;
    std::string name;   // lower case
    bool pair = false;  // written with "±": the number and its conjugate
};
// A dead time written as an exponential of s: "e^{-2s}", "e^(-0.5s)",
// "exp(-Ls)". `seconds` is the delay (2, 0.5) or nothing when a letter
// stands for it; `attached` when it multiplies or divides a transfer
// function written beside it ("2 e^{-3s}/(4s+1)").
struct WrittenDelay {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<double> seconds;
    std::string letter;
    std::string text;
    bool attached = false;
    std::string function;  // when attached: the text with the exponential written as 1
};
// A matrix written by a function or a letter: "diag(2, 1)", "eye(3)", "I"
// after "=" ("Q = I"). `name` is the word before "=", if any; `text` is read
// by read_matrix_text, "I" with the order the other inputs fix.
struct WrittenMatrix {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
    std::string name;
};
struct QuestionValues {
    std::vector<WrittenExpression> expressions;
    std::vector<WrittenComplex> complexes;
    std::vector<WrittenDelay> delays;
    std::vector<WrittenMatrix> matrices;
    // The question closes a loop with unity feedback ("with unity
    // feedback", "a unity negative feedback loop", "under unity-feedback");
    // positive feedback is no such loop.
    bool unity_feedback = false;
};

// A word a matrix described in words opens with ("rows", "column",
// "identity", "diagonal", "picks"), in lower case: meant as written, never a
// typing error of another word ("identity" is no "identify").
bool matrix_description_word(std::string_view lower);

// The expressions and complex numbers of a question's tokens. An expression
// is a run of numbers, operators, parentheses and the `variables` letters
// (and the gain K) that holds a variable and an operator, a superscript
// power or a variable before "(", or that follows a "G(s) =" prefix; "2 s"
// (a value and its unit) and "s = ..." (a value given to s) are none.
QuestionValues question_values(std::span<const Token> tokens, std::string_view variables);

// A formula written as the name of an estimate or a rule, not as a value:
// a number over symbols followed by "estimate", "rule", "formula",
// "approximation" or "approx" ("the 4/(ζωn) estimate", "the 1.8/wn
// rule"). The token ranges of the formula and its noun, in order.
// An estimate named in words after an article ("the rule of thumb", "the
// usual approximation") is one too, its range starting at the noun or its
// adjective.
std::vector<std::pair<std::size_t, std::size_t>> named_formulas(std::span<const Token> tokens);

// The word that sets a named formula or estimate aside: "not", "no",
// "instead of", "rather than" or "don't want" before it (an article between),
// or "too rough", "crude", "inexact" just after it. No value when the
// question asks for the estimate.
// The start of the doubt of a reading whose estimate the question sets aside.
inline constexpr std::string_view kSetAsideDoubt = "the question sets aside the ";
std::optional<std::size_t> estimate_set_aside(std::span<const Token> tokens, std::pair<std::size_t, std::size_t> named);

// The letters a model's polynomials are written in: s and z, and any other
// letter a list input's meaning writes its coefficients in ("in p").
std::string expression_variables(const Model& model);

// The question writes state equations of two states or more ("x1' = -x1 +
// u, x2' = x1 - 4x2", "x1[k+1] = ..., x2[k+1] = ..."): a system for the
// capabilities that take a state matrix, whatever its words score.
bool writes_state_system(std::span<const Token> tokens);

// The word a piece of an output's symbol shortens ("den" the denominator),
// or nothing.
std::string_view symbol_full_word(std::string_view piece);

// The unit written after the number at `index`: what read_unit_after reads,
// or a longer run of spelled units and units of several words ("30
// degrees", "5 radians per second", "0.01 kg m^2", "2 N s/m"); a word that a
// value is given to ("s K = 1") is never part of it.
std::optional<UnitAfter> stated_unit_after(std::span<const Token> tokens, std::size_t index);
// A unit that is a time and nothing else ("s", "min", "ms"): a number in it
// is a moment or a span, never a level, a change or a gain.
bool time_alone(const Dimension& d);
// The time the number at `index` writes, in seconds: the number itself when
// no unit follows it, converted from a unit of time alone ("2 s", "500 ms",
// "1.5 min"), with the token after its unit; nothing for a number in another
// unit ("T = 2 V").
struct SecondsAt {
    double seconds = 0.0;
    std::size_t end = 0;
};
std::optional<SecondsAt> seconds_at(std::span<const Token> tokens, std::size_t index);
// The number at index is followed by "dB" or "decibel(s)": a level.
bool decibels_after(std::span<const Token> tokens, std::size_t index);

// The period of a stated rate, in the unit of an input that takes a time
// ("sampled at 20 Hz" is a period of 0.05 s, an oscillation at 2 rad/s one
// of pi s): 1/f for a rate in cycles (hertz), 2 pi/w for an angular one.
// Nothing when the input takes no time or the unit is no such rate (a
// plain "1/s" says no cycles).
std::optional<double> period_of_rate(double value, std::string_view unit_text, const InputSpec& input,
                                     const KindMap& kinds);
// The rate of a stated period, in the unit of an input that takes a rate
// ("a sinusoid with a period of 2 s" is an angular frequency of pi rad/s):
// 2 pi/T for an angular one, 1/T for one in hertz.
std::optional<double> rate_of_period(double value, std::string_view unit_text, const InputSpec& input,
                                     const KindMap& kinds);

// The form in which a written symbol and an input symbol meet: lower case,
// Greek letters by name ("ζ" -> "zeta", "ω" and "omega" -> "w"), no "_":
// "ω_n", "ωn", "omega_n" and "w_n" all give "wn".
std::string symbol_key(std::string_view symbol);

// A normalised word names a symbol: it is the symbol's key, normalised or
// not ("tp" names Tp, "pole" names poles, "wn" names wn).
bool names_symbol(std::string_view word, std::string_view symbol);

// names_symbol for one symbol and many words: the symbol's keys are looked
// up once.
class SymbolNames {
public:
    explicit SymbolNames(std::string_view symbol);
    bool named_by(std::string_view word) const;

private:
    std::shared_ptr<const std::pair<std::string, std::string>> keys_;
};

// The words that, right before "gain", make it the process's gain (as
// lowercased tokens): "process gain", "plant gain", "static gain", "DC gain",
// "steady-state gain".
inline constexpr std::array<std::string_view, 5> kProcessGainWords = {"process", "plant", "static", "dc",
                                                                      "steady-state"};
inline bool process_gain_word(std::string_view lower) { return among(lower, kProcessGainWords); }

// The one output for which `holds` is true; nullptr when none or several
// are.
template <class Holds>
const OutputSpec* only_output(std::span<const OutputSpec> outputs, Holds&& holds) {
    const OutputSpec* found = nullptr;
    for (const OutputSpec& out : outputs) {
        if (!holds(out)) continue;
        if (found) return nullptr;
        found = &out;
    }
    return found;
}

// The one output whose symbol the normalised word names (names_symbol);
// nullptr when none or several do.
const OutputSpec* only_output_named_by(const ProcedureSpec& procedure, std::string_view word);

// Some output's symbol is named by the normalised word.
bool names_an_output_symbol(const ProcedureSpec& procedure, std::string_view word);

// ---- The capability word index ------------------------------------------------

// The word sets of a procedure, uncached.
ProcedureWords procedure_words(const ProcedureSpec& procedure);

// Appends the field of the content words of the texts, every "_" read as a
// blank, with the given weight.
void index_add_field(std::vector<IndexField>& fields, std::span<const std::string> texts, float weight);

// The sorted (type, or "number" when empty; kind) pairs of the inputs, only
// the required ones when `required_only` is set.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);

// ---- The capability search ----------------------------------------------------

// The weighted vocabulary words of one query word: itself (1.0), words it
// begins (0.85 while `open`, the last word of a text still being typed; 0.7
// otherwise) and words one or two typing errors away (0.65, 0.5); at most 40,
// best first.
std::vector<WordForm> word_forms(std::span<const std::string> vocabulary, std::string_view word, bool open);

// ---- The asked phrase ----------------------------------------------------------

// The 14 words that open a request ("what", "find", "compute", ...),
// compared with a token's lower-case text.
bool is_request_word(std::string_view lower);

// The words naming an asked quantity and the words qualifying it, each a
// token's lower-case text with apostrophes removed, not normalised.
struct AskedPhrase {
    std::vector<std::string> head;        // at most 8: "damping ratio" of "the damping ratio of the loop"
    std::vector<std::string> complement;  // at most 6, after "of", "in", "for", "about" or "around": "loop"
    bool operator==(const AskedPhrase&) const = default;
};

// One of the 55 words that end an asked phrase ("of", "with", "given", ...).
bool is_connector_word(std::string_view lower);

// The token at k is a request word that requests: "state" and "estimate"
// after a determiner ("the previous estimate") or before a connector or a
// value ("state at t = 2 s") are nouns.
bool request_word_at(std::span<const Token> tokens, std::size_t k);

// The sentence that asks: from the last request word (or 0 without one) to
// the first ".", "?", "!" or ";" after it (or the end). 0 <= start <= end.
std::pair<std::size_t, std::size_t> request_span(std::span<const Token> tokens);

// The tokens the asked phrase is read from: after the last request word up
// to the end of its sentence; without a request word, the last segment
// after a ":" or a sentence mark when it opens with a word that no value is
// given to ("zeta = 0.5, wn = 4: peak time?"), else the request span.
std::pair<std::size_t, std::size_t> asked_range(std::span<const Token> tokens);

// The asked phrase of tokens[start, min(end, size)): leading fillers ("the",
// "is", "value", ...), numbers, "'" and "%" are passed over; then words up
// to a connector word ("of", "with", "given", ...), a token that is not a
// word, or the eighth word. After "of", "in", "for", "about" or "around" the
// complement follows, its fillers ("a", "the", ...) passed over, up to a
// connector or a token that is not a word.
AskedPhrase asked_phrase(std::span<const Token> tokens, std::size_t start, std::size_t end);
// A word that scales a quantity: "twice", "double", "thrice", "triple",
// "half", "times".
bool is_factor_word(std::string_view lower);

// "doubled", "halved", "tripled", "quadrupled": a value scaled.
bool is_scaling_participle(std::string_view lower);
// A noun of a combination of quantities ("sum", "ratio", ...), or of a
// power ("square") or the reciprocal of one.
bool is_combining_noun(std::string_view lower);
// The word at k combines or scales quantities: a combining noun before
// "of" or "between" ("the square of"), a factor before "the" or "its"
// ("double the"), or a scaling participle ("doubled").
bool scales_or_combines(std::span<const Token> tokens, std::size_t k);

// The word by which the asked phrase asks an arithmetic combination of
// quantities rather than one quantity: "the sum of the closed-loop poles",
// "the ratio of the gain margin to the phase margin", "their product",
// "the square of the natural frequency" (the combining noun alone heads the
// phrase), or "twice the settling time",
// "three times the time constant", "half of the rise time" (a factor before
// a quantity). None for "the damping ratio", "the gain-bandwidth product" or
// "the half-power bandwidth", where the word is part of one quantity's name.
std::optional<std::string> asked_combination(const AskedPhrase& phrase);
// "point" before the clause that says where ("the point where the
// asymptotes cross ..."): a place, no quantity asked.
bool place_before_clause(std::span<const Token> tokens, std::size_t k);
// A word between bars from `open` on, written without blanks ("|z|").
bool bars_around_word(std::span<const Token> tokens, std::size_t open);
// The meaning writes the modulus of x, "abs(x)" or "|x|".
bool meaning_writes_modulus(std::string_view meaning, std::string_view x);

// The head words of the question's asked phrase: after its last request word
// within that sentence; without a request word from the start, unless the
// question opens with a statement word ("is", "check", "given", ...) or
// with a token that is not a word, when there are none.
std::vector<std::string> asked_words(std::span<const Token> tokens);

// The adverb after "how" that asks a distance or a speed of what the clause
// after it does: "far", "fast", "quickly", "soon", "rapidly".
bool is_how_adverb(std::string_view w);

// The name of a process model the question writes ("FOPDT" read as
// "first-order-plus-dead-time"): it describes the plant, and its pieces
// ("time" of its dead time) ask no result.
bool process_model_word(std::string_view word);

// The content words (normalised, no stop words, list nouns or words under 3
// characters) of the first sentence of a question answered by yes or no,
// one that opens with "is", "are", "does", "do" or "can"; none for another
// question.
std::vector<std::string> yes_no_words(std::span<const Token> tokens);

// The output of a procedure that a yes-or-no question asks about: the last
// of its words that names exactly one output, by its symbol ("is the loop
// stable?" asks `stable`) or by the last word of the output's meaning.
std::optional<std::string> yes_no_output(const ProcedureSpec& procedure, std::span<const Token> tokens);

// The position of the next output, from the cursor on, that a normalised word
// names: the last head word of its meaning's asked phrase, normalised, or a
// normalised piece of its lower-case symbol split at "_", equals the word.
// The cursor moves past it. Start with cursor = 0.
std::optional<std::size_t> output_for_word(std::span<const OutputSpec> outputs, std::string_view word,
                                           std::size_t& cursor);

// The asked words as label words: each normalised, followed for a hyphenated
// word by its normalised pieces; stop words and list nouns dropped.
std::vector<std::string> expanded_asked_words(std::span<const std::string> words);

// The words of one output and its symbol, as the callers of output_overlaps
// build them (one per output, in output order).
struct OutputWords {
    WordSet words;
    std::string symbol;
};

// How one output matches asked words: the question words it holds (repeats
// counted) and the number of its own telling words (meaning words neither
// excluded nor list nouns, and "label X" for a lone capital letter X).
struct OutputOverlap {
    std::size_t matches = 0;
    std::size_t labels = 0;
    std::string symbol;
    bool operator==(const OutputOverlap&) const = default;
};

// The overlap of the next output of positions[cursor...] whose record holds
// `word`; the cursor moves past it. `records` and the procedure's outputs
// are parallel. Start with cursor = 0.
std::optional<OutputOverlap> output_overlaps(std::span<const std::size_t> positions, std::size_t& cursor,
                                             std::span<const OutputWords> records, std::string_view word,
                                             const ProcedureSpec& procedure, const WordSet& excluded,
                                             std::span<const std::string> question_words);

// The output of a procedure that a question asks for, or nothing when the
// question does not settle it: the head word of the asked phrase picks the
// outputs it names, and the one sharing the most asked words wins; without
// an asked phrase, the output sharing the most words of the asking sentence.
std::optional<std::string> find_asked_output(const ProcedureSpec& procedure, std::span<const Token> tokens);

// The real part of a point whose location ("location", "position") is
// asked, where the outputs are its real and imaginary parts; else nothing.
std::optional<std::string> location_output(const ProcedureSpec& procedure, std::span<const Token> tokens);

// The output a question that asks for a capability's whole result leads
// with: its primary result, unless that counts another result the
// capability gives.
std::string headline_output(const ProcedureSpec& procedure);

// The verdict a question asking a test or a check of a capability asks,
// when the capability gives one true-or-false result.
std::optional<std::string> asked_test_verdict(const ProcedureSpec& procedure, std::span<const std::string> terms);

// ---- Value placement ------------------------------------------------------------

// A normalised word near a stated value and its weight.
struct ContextWord {
    std::string text;
    float weight = 0.0f;
    bool operator==(const ContextWord&) const = default;
};

// Word weights by word (the index's idf).
using WordWeights = std::unordered_map<std::string, float, TextHash, std::equal_to<>>;

// A request word, or "if", "when", "where", "given", "with", "for", "whose"
// or "while": the words before it speak of something else than the value
// after it ("the settling time for a damping ratio of 0.6").
bool opens_clause(const Token& t);

// The words around the value at `position` that covers `extra` more tokens
// (its unit or "%"): up to 6 word tokens before it, nearest first (weight 1.0
// for the first two, 0.8 after), then up to 3 after it (1.5 for the first,
// 0.5 after). A walk stops at ".", "?", "!", ";", ",", "and", a number or a
// list, and the walk back also at a word that opens the value's clause;
// other symbols are passed over. Words are cut at "-" and normalised; stop
// words are dropped but count towards the limits.
std::vector<ContextWord> value_context_words(std::span<const Token> tokens, std::size_t position, std::size_t extra);

// The sum over the distinct context words that `words` holds of the weight
// of the word's first occurrence times max(word weight, 0.5), or times 1 for
// a word without a weight.
float context_score(std::span<const ContextWord> context, const WordSet& words, const WordWeights& weights);

// The words of an input: the content words of its meaning and the normalised
// pieces of its lower-case symbol split at "_" ("K_p" gives "k" and "p"),
// with the other names of a dead, integral or derivative time.
WordSet input_words(const InputSpec& input);

// A greedy assignment of rows (values) to columns (inputs).
struct Placement {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (row, column), in the order placed
    std::vector<std::size_t> rows;                           // rows left over, ascending
    std::vector<std::size_t> columns;                        // columns left over, ascending
    bool operator==(const Placement&) const = default;
};

// Places values by score: again and again the largest positive score among
// open rows and columns (the first in row-major order on ties) is taken; its
// row is given up when margin x the best other score of the row beats it,
// else its column when margin x the best other score of the column does,
// else the pair is placed. Rows have the length of the first row. Products
// and comparisons are in float.
Placement place_values(const std::vector<std::vector<float>>& scores, float margin);

// Values placed on inputs so far, by input symbol as written in the pack.
using PlacedMap = std::unordered_map<std::string, InputValue, TextHash, std::equal_to<>>;

// The next input of inputs[cursor...] of the kind named that has no value in
// `placed`; the cursor moves past it. Lists: type "edges", "vector" or
// "matrix"; numbers: "number", "integer" or empty; choices: "choice".
const InputSpec* next_free_list_input(std::span<const InputSpec> inputs, const PlacedMap& placed, std::size_t& cursor);
const InputSpec* next_free_number_input(std::span<const InputSpec> inputs, const PlacedMap& placed,
                                        std::size_t& cursor);
const InputSpec* next_free_choice_input(std::span<const InputSpec> inputs, const PlacedMap& placed,
                                        std::size_t& cursor);

// ---- Reading one capability -------------------------------------------------------

// read_capability with the question's values already found (question_values),
// as the reader reads every candidate of one question.
Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens, const QuestionValues& values);

// ---- Ranking of readings ----------------------------------------------------------

// Sorts by score, highest first, then by key (bytes); stable.
void sort_readings(std::vector<Reading>& readings);

// Keeps, in order, the readings whose key is the key of one of the relations.
void retain_listed_readings(std::vector<Reading>& readings, std::span<const RelationSpec> capabilities);

// The keys filed under the inputs' required-inputs signature, then the keys
// under their all-inputs signature not yet listed (pack order within each).
std::vector<std::string> same_signature_capabilities(const CapabilityIndex& index,
                                                     const std::vector<InputSpec>& inputs);
// The same keys as views of the index's own, which live as long as it:
// the readers compare them and copy none.
std::vector<std::string_view> same_signature_keys(const CapabilityIndex& index, const std::vector<InputSpec>& inputs);

// The normalised head words of the asked phrase of the meaning of the
// reading's target output, or nothing when the procedure, its target output
// or any such word is missing.
std::optional<std::vector<std::string>> target_meaning_words(const std::vector<ProcedureSpec>& procedures,
                                                             const Reading& reading);

// The walk over contenders of a reference reading: the clean readings that
// follow it, in rank order.
struct AlternativeState {
    std::span<const Reading> remaining;
    const Reading* reference = nullptr;
    const Model* model = nullptr;
};

// The next clean reading that comes close to the reference: the reference
// scores at most 1.2 times it, or at most 2 times it while both ask for the
// same quantity (equal targets, or equal target meaning words). Consumes the
// readings it looks at; nullptr when they run out.
const Reading* next_alternative(AlternativeState& state);

// Whether `specific` places as numbers every coefficient of the lists that
// `general` places ("5/(0.5s+1)" as K = 5 and tau = 0.5 beside num [5] and
// den [0.5, 1]; a closing 1 is the written form's own, any other 1 is
// not written, so no parameter is shown) and every other
// value of it, for the same target: it takes the written function's own
// numbers as its parameters.
bool reads_written_numbers(const Reading& specific, const Reading& general);

// Whether `top` asks for the same thing as `reference`: top's capability
// takes the same inputs as the reference's and both targets have the same
// meaning words.
bool readings_equivalent(const Model& model, const Reading& reference, const CapabilityIndex& index,
                         const Reading& top);

// The display name and kind ("formula" or "procedure") of a key; relations
// are searched first. Both empty for an unknown key.
struct CapabilityNameKind {
    std::string name;
    std::string kind;
    bool operator==(const CapabilityNameKind&) const = default;
};
CapabilityNameKind capability_name_kind(const Model& model, std::string_view key);

// The keys of the first `count` scored candidates, in order.
std::vector<std::string> candidate_keys(std::span<const std::pair<std::size_t, float>> candidates, std::size_t count,
                                        const CapabilityIndex& index);

// ---- Answer records ----------------------------------------------------------------

// The "answer" object of a run: "outcome", "message", "value" (null when
// absent or not finite), "unit", "solved_for", "si" ([name, number] pairs),
// "values" ([name, value, unit] triples), "target", "phrase",
// "assumptions", "name", "equation"; every key always, in this order.
json::Value answer_json(const Answer& answer);

// The record of an answer that names no capability: "outcome",
// "capability" (null), "inputs" ({}), "target" (null), "message".
json::Value refusal_record(std::string_view outcome, std::string_view message);

// {"capability": key, "name": display name ("" for an unknown key)} per key.
json::Value alternatives_json(const Model& model, const std::vector<std::string>& keys);

// The record of a reading: what was understood, the request to run again,
// the reading kind ("reader" or "form"), the alternatives when there are
// any, then the outcome. An incomplete reading says what is missing
// ("NEEDS_INPUT" with "needs"); a complete one runs its capability and adds
// the run's outcome, message and "answer".
json::Value answer_record(const Model& model, const Reading& reading, std::string_view reading_kind,
                          json::Value alternatives);

// ---- The quantity reader ------------------------------------------------------------

// The formula readings of a question and the reader's notes, in the order
// they arose.
struct QuantityReaderResult {
    std::vector<Reading> readings;
    std::vector<std::string> notes;
};

// Reads a question against the model's formula relations with the pack's
// "labels", "kinds" and "terms": the stated quantities with their units and
// words, the situation the wording sets, the asked quantity, and for each of
// the first 40 candidates that is a relation the reading of its symbols.
// Broken pack data reads as empty; nothing fails.
QuantityReaderResult read_quantities(const CapabilityIndex& index, const Model& model, std::span<const Token> tokens,
                                     std::span<const std::pair<std::size_t, float>> candidates);

// ---- The question reader ----------------------------------------------------------

// The answer to ranked readings, the last step of the reader: without a
// clean reading the record of the first (which says what is missing), else
// the close-call rules between the first clean reading, the clean readings
// that come close to it and a much stronger or equivalent unclean reading on
// top. `readings` is not empty in the reader's use; `question` is the
// question's tokens, whose words tell twin tests that give one verdict.
json::Value choose_reading(const Model& model, const CapabilityIndex& index, const std::vector<Reading>& readings,
                           std::span<const Token> question = {});

}  // namespace kz

// The question reader's public names: what the engine's users, the control
// pack's tests and fuzz target, the desktop and the benches call.
//
// * Tokens: a text becomes `Token`s (words, numbers, bracketed lists,
//   symbols), the form in which every step of the reader sees a question.
// * Word sets and word forms: the string sets the index is made of, the
//   words of a phrase, and the query of a question's words that scores
//   capabilities.
// * Documented questions: every "forms" entry of a pack becomes a
//   `DocumentedQuestion`, a token pattern with slots where a typed question
//   may write other values; `read_documented_form` matches a typed question
//   against one and places its values.
// * Polynomials and units written in questions and commands: a polynomial or
//   transfer function as text, a written unit, the unit an input takes and a
//   stated value converted into it.
// * The capability word index: one immutable index per model with weighted
//   word fields, word weights, the vocabulary, the documented questions and
//   the input signatures, shared through a process-wide cache;
//   `score_capabilities` is the prefilter of both the reader and the search.
// * The capability search: a short search text to the JSON list of the best
//   matching capabilities, tolerant of words still being typed and of small
//   typing errors.
// * Reading one capability: `read_capability` places a question's values on
//   one procedure's inputs and lists what is missing and every doubt.
// * `ask`: a typed question to its answer record, through the documented
//   questions or the readings of the best-scoring capabilities.
//
// The steps in between (word lists and word matching, the values written
// over several tokens, the asked phrase, value placement, the ranking of
// readings, answer records and the quantity reader) are the reader's own and
// are declared in src/ask/reader.h.
//
// Nothing here fails: a text that is not valid UTF-8 reads as if each bad
// byte were U+FFFD, and a question that cannot be read gives empty results.
// Every function may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"
#include "kz/pack.h"
#include "kz/units.h"

namespace kz {

// ---- Tokens ------------------------------------------------------------------

enum class TokenKind : std::uint8_t {
    word = 0,    // letters, digits and "_", starting with a letter or "_"; inner "-" and "'" allowed
    number = 1,  // a decimal number with optional sign, fraction and exponent
    list = 2,    // "[" to its matching "]", or a tuple of two or more numbers written "(1, 2)"
    symbol = 3,  // any other single character, an unmatched "[" included
};

struct Token {
    std::string lower;          // Unicode lower case of `text` (a tuple keeps `text`)
    std::string text;           // as written, after character normalisation
    double value = 0.0;         // the number of a number token; NaN for every other kind
    bool space_before = false;  // the token starts the text or follows white space
    TokenKind kind = TokenKind::symbol;
};

// The tokens of a text, in text order: at most the first 2000 characters are
// read and at most 400 tokens made. An empty or all-white-space text gives
// none. Typographic dashes, quotes, dots and "≤"/"≥" are read as their ASCII
// forms first.
std::vector<Token> tokenize_question(std::string_view text);

// ---- Word sets ---------------------------------------------------------------

// Hashes texts so that sets of strings can be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The words of a text in lower case, with "-" and "_" read as blanks: the
// text of every word token, apostrophes removed; not normalised, stop
// words kept.
std::vector<std::string> phrase_words(std::string_view text);

// ---- Word forms ---------------------------------------------------------------

// One candidate vocabulary word of a query word, with its weight.
struct WordForm {
    std::string word;
    float weight = 1.0f;
    bool operator==(const WordForm&) const = default;
};
// A query is a list of tokens, each a list of the word forms of one query word.
using QueryToken = std::vector<WordForm>;
using Query = std::vector<QueryToken>;

// For each word token of the range whose normalised word is no stop word and
// not yet in `seen` (which it fills), the one-form token [(word, 1.0)]; at
// most `limit` of them (the question reader passes 60).
Query question_word_forms(std::span<const Token> tokens, WordSet& seen, std::size_t limit);

// ---- Documented questions -----------------------------------------------------

// How a value typed at a slot becomes the input's value.
struct SlotConversion {
    struct Number {  // the number: Int when `integer`, else Float
        bool integer = false;
        bool operator==(const Number&) const = default;
    };
    struct Percent {  // the number over 100, a Float
        bool operator==(const Percent&) const = default;
    };
    struct NumberWithUnit {  // Text: the number as written (negated when `negate`), a blank and `unit`
        std::string unit;
        bool negate = false;
        bool operator==(const NumberWithUnit&) const = default;
    };
    struct ScaledByUnit {  // Float: the number in SI, by the unit's factor and offset
        std::string unit;
        bool operator==(const ScaledByUnit&) const = default;
    };
    struct ListElement {  // the list's element at `index`: Int when `integer`, else Float
        std::size_t index = 0;
        bool integer = false;
        bool operator==(const ListElement&) const = default;
    };
    struct List {  // Json: the list as read
        bool operator==(const List&) const = default;
    };
    struct ListText {  // Text: the list as written, its outer brackets kept only when `brackets`
        bool brackets = false;
        bool operator==(const ListText&) const = default;
    };
    std::variant<Number, Percent, NumberWithUnit, ScaledByUnit, ListElement, List, ListText> kind;
    bool operator==(const SlotConversion&) const = default;
};

// One input of a documented question: fixed to the form's own value, or
// read from the slot token at `token`.
struct FormBinding {
    struct Fixed {
        json::Value value;
    };
    struct Slot {
        SlotConversion conversion;
        std::size_t token = 0;
    };
    std::string name;
    std::variant<Fixed, Slot> source;
};

// One documented question of a pack ("forms" entry).
struct DocumentedQuestion {
    std::vector<Token> tokens;          // the question's tokens after strip_question_fillers
    std::vector<bool> unit_marks;       // per token: it writes the unit of a slot's value
    std::string outcome;                // the form's "outcome" text ("" when it has none)
    std::string key;                    // the capability of a solved form; "" for every other form
    std::vector<FormBinding> bindings;  // one per input of a solved form, in the form's order
    std::optional<std::string> target;  // the form's "target", if any
};

// Given inputs, by input symbol, as run_capability takes them.
using PlacedValues = std::vector<std::pair<std::string, InputValue>>;

// The token range (start, end) left after leading polite phrases ("please",
// "can you", "what is", "the", ...; at least one token must remain after
// each) and trailing ".", "?", "!" are taken away.
std::pair<std::size_t, std::size_t> strip_question_fillers(std::span<const Token> tokens);

// A list written as text: JSON, or a bracketed list of plain numbers with a
// trailing comma allowed; "(a, b)" reads as "[a, b]". An array of numbers
// nested at most three brackets deep and at most 2000 elements a level, or
// nothing.
std::optional<json::Value> read_value_list(std::string_view text);

// A placed value as JSON: Text a string, Int and Float a number (a float that
// is not finite becomes null), Json a copy.
json::Value input_value_json(const InputValue& value);

// Strict equality of JSON values: numbers by decimal text (2 and 2.0
// differ), objects by members regardless of their order.
bool json_equal(const json::Value& a, const json::Value& b);

// Matches typed tokens (after strip_question_fillers) against a documented
// question: the same tokens except at the slots, where any value of the same
// shape may stand. Gives the values of every binding in binding order, or
// nothing when the question does not match.
std::optional<PlacedValues> read_documented_form(const DocumentedQuestion& doc, std::span<const Token> tokens);

// ---- Polynomials and units written in questions and commands ------------------

// A polynomial or a transfer function written as text, expanded exactly.
struct PolynomialText {
    std::string name;                 // "G" of a "G(s) =" prefix ("H", "L", "G1", ...); empty without one
    std::string gain;                 // "K" of "K G(s) = ..." or of "K/(s(s+1))"; empty without one
    std::string variable;             // the variable written ("s", "z"); empty for a constant
    std::vector<double> numerator;    // highest power first; [0] for zero
    std::vector<double> denominator;  // highest power first; [1] for a polynomial
    bool quotient = false;            // the text divides by a polynomial in its variable
};

// Reads a polynomial ("s^2 + 3s + 2", "s³+2s²+3s+1 = 0", "(s+1)^3") or a
// quotient P/Q ("(2s+5)/(s^2+3s+7)", "10/s(s+1)") in one of the one-letter
// `variables`, with an optional "G(s) =", "H(z) =", "Y(s)/U(s) =" or
// "K G(s) =" prefix and an optional "= 0" suffix. Sums, implicit products
// ("2s", "s(s+1)", which bind tighter than "*" and "/"), whole powers up to
// 64 ("s^2", "s²", "(s+1)^3", "s^-1"), parentheses and exact decimals are
// expanded with exact rational arithmetic; no common factor of numerator
// and denominator is cancelled, and a constant denominator is folded into
// the numerator ("s/2 + 1" is [0.5, 1]). A gain K or k may stand as one
// factor of the whole expression; it is reported, not expanded. Refusals:
// "the expression is missing or too long" (over 300 characters), "cannot
// read the expression '...'", "unknown name '...' (a polynomial here is in
// s or z)", "the expression mixes the variables s and z", "division by zero
// in the expression", "exponents are whole numbers up to 64", "the
// polynomial's degree is above 64", and for a misplaced gain "the gain K
// must be one factor of the whole expression" or "the gain K is written
// twice".
Result<PolynomialText, std::string> read_polynomial_text(std::string_view text, std::string_view variables = "sz");

// A unit as a question writes it: unit texts that parse_unit reads ("ms",
// "rad/s", "N/m") and spelled unit words ("seconds", "degrees", "radians
// per second", "rad/sec", "hertz", "percent"), as the unit text parse_unit
// reads and its unit.
struct WrittenUnit {
    std::string text;  // "s", "rad/s", "deg", ...
    Unit unit;
};
std::optional<WrittenUnit> read_written_unit(std::string_view text);

// The unit an input's value is written in.
struct InputUnit {
    std::string text;  // the unit text: "s", "rad/s", "deg", or the kind's unit
    Unit unit;
    bool of_kind = false;  // the SI unit of the input's dimensioned kind
};

// The SI unit of the input's kind when the pack's kinds give it a
// dimension; otherwise, for a number input, the unit its meaning names
// after "in" or alone in parentheses ("sampling period in seconds", "mass
// in kg", "zero corner frequency (rad/s)"), or degrees for a symbol ending
// in "_deg". Nothing for a pure number.
std::optional<InputUnit> input_unit(const InputSpec& input, const KindMap& kinds);

// A stated value in the unit its input takes.
struct ConvertedValue {
    double value = 0.0;  // in the input's unit
    std::string unit;    // the input's unit text; empty for a pure number
};

// The value `value` written with `unit_text` ("" when no unit is written,
// which keeps the value as it is) in the unit `input` takes (input_unit):
// "20 ms" for a time in seconds gives 0.02, "2 Hz" for an angular frequency
// 4π (a cycle is 2π radians), "30 deg" for an input in degrees stays 30,
// "0.5 rad" there gives 28.6479; radians otherwise count as 1 where only the
// angle differs ("4 1/s" for rad/s). A pure number takes only units without
// dimension ("20 %" gives 0.2, or 20 when its meaning counts in percent).
// Refusals name the input: "{symbol} needs a unit of its kind" (a
// dimensioned kind), "{symbol} takes a value in {unit}, not in {written}"
// (a unit its meaning names), "{symbol} is a pure number, but a unit is
// written after it", and "'{text}' is not a unit this reader knows".
Result<ConvertedValue, std::string> convert_stated_unit(double value, std::string_view unit_text,
                                                        const InputSpec& input, const KindMap& kinds);

// A stated decimal brought into another unit keeps its digits: a value
// within 15 significant digits of a decimal of at most 12 digits is that
// decimal (0.7000000000000001 is 0.7), any other value is returned as it is.
double kept_decimal(double x);

// ---- The capability word index ------------------------------------------------

// A weighted set of content words of one entry.
struct IndexField {
    float weight = 0.0f;
    WordSet words;
};

// One capability of the index.
struct IndexEntry {
    std::string key;
    std::string name;
    std::string topic;                // underscores as blanks; "other" ("formulas") when empty
    std::vector<IndexField> fields;   // 7 for a procedure, 6 for a formula relation
    std::vector<std::string> texts;   // texts a search snippet may come from
    std::vector<WordSet> text_words;  // the content words of each of `texts`
    std::string detail;               // the method, or the relation's equation
    std::string kind;                 // "procedure" or "formula"
};

// The distinct content words of an entry's name, sorted, and the sum of their
// word weights.
struct NameWords {
    std::vector<std::string> words;
    float total = 0.0f;
};

// (input type, input kind) pairs, sorted.
using InputSignature = std::vector<std::pair<std::string, std::string>>;

// The word sets the reader compares a question with for one procedure,
// made once when the index is built.
struct ProcedureWords {
    std::string name;                  // the procedure's name, which tells a stale entry
    WordSet name_words;                // the content words of the name
    WordSet name_and_output_words;     // those of the name and of the outputs' meanings
    WordSet result_words;              // name, topic, outputs, inputs and keywords
    std::vector<WordSet> input_words;  // input_words of each input, in the procedure's order
    // The keys of the output and input symbols with their normalised forms,
    // and the keys alone, as a word is tested for one of the symbols.
    WordSet symbol_names, symbol_keys;
    // The tokens of each input's meaning, in the procedure's order, and of
    // the name and each output's meaning: the texts whose numbers name a
    // variant ("2 % settling time").
    std::vector<std::shared_ptr<const std::vector<Token>>> input_meaning_tokens, wording_tokens;
};

// One entry that holds a word, with the largest weight of its fields that do.
struct WordPosting {
    std::uint32_t entry = 0;
    float weight = 0.0f;
};

struct CapabilityIndex {
    std::vector<IndexEntry> entries;             // formula relations, then procedures, in pack order
    std::vector<std::string> vocabulary;         // every word of any field, sorted by bytes
    std::vector<DocumentedQuestion> documented;  // the usable forms, in pack order
    std::vector<NameWords> name_words;           // parallel to entries
    std::unordered_map<std::string, float, TextHash, std::equal_to<>> idf;  // ln(N / df + 1)
    WordSet symbols;  // lower-case input symbols of all capabilities
    // Procedure keys by required-inputs signature and by all-inputs signature
    // (which carries the extra pair ("*", "all")), keys in pack order.
    std::map<InputSignature, std::vector<std::string>> signatures;
    // The word fields turned around: for every vocabulary word the entries
    // that hold it, in entry order. Scoring reads this instead of testing
    // every field of every entry.
    std::unordered_map<std::string, std::vector<WordPosting>, TextHash, std::equal_to<>> postings;
    // The position of the first entry of every key.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> positions;
    // Parallel to entries: the words of label_candidates of the entry's
    // name, which tell capabilities of the same inputs apart.
    std::vector<WordSet> name_labels;
    // The symbol_key of every input symbol of every capability.
    WordSet symbol_keys;
    // The words of every entry's key field: the words that name a capability.
    WordSet key_words;
    // The entries of the procedures that have an output of each symbol, by
    // the symbol's key normalised ("stable", "controllable", "tp").
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> output_symbols;
    // The letters the model's polynomials are written in (expression_variables).
    std::string expression_variables;
    // The word sets of every procedure, by its key (the first of a key).
    std::unordered_map<std::string, ProcedureWords, TextHash, std::equal_to<>> procedure_words;
};

// The model's index, built on first use and shared through a process-wide
// cache of at most 64 indexes keyed by the model record's identity and a
// fingerprint of its pack. The index holds no reference into the model.
std::shared_ptr<const CapabilityIndex> capability_index(const Model& model);

// Builds the index of a model (uncached).
CapabilityIndex build_capability_index(const Model& model);

// True when any field of entry `number` holds the word.
bool entry_has_word(const std::vector<IndexEntry>& entries, std::size_t number, std::string_view word);

// The entries that match the query, as (entry position, score), best first
// and equal scores by key: for every query token the best product of field
// weight, form weight and word weight over its forms and the entry's fields,
// summed over the tokens, plus a name-coverage term for the exact words.
std::vector<std::pair<std::size_t, float>> score_capabilities(const CapabilityIndex& index, const Query& query);

// ---- The capability search ----------------------------------------------------

// The compact JSON list of at most `limit` capabilities of the model that
// match the search text, best first: objects with "key", "name", "kind",
// "topic", "score" (3 decimals) and "snippet". "[]" when nothing matches.
std::string search_capabilities(const Model& model, std::string_view text, std::size_t limit);

// ---- Reading one capability -------------------------------------------------------

// One capability's reading of one question.
struct Reading {
    std::string key;                  // the capability's key
    PlacedValues placed;              // values placed on inputs, in the procedure's input order
    std::vector<std::string> needs;   // required inputs without a value, in input order
    std::vector<std::string> doubts;  // reasons the reading may be wrong, in the order found
    // Doubts about the wording only (no asked quantity or result named, an
    // asked word or qualifier this capability lacks, an optional input's
    // mention): they lower the ranking score, and one alone does not stop a
    // run.
    std::vector<std::string> soft_doubts;
    std::optional<std::string> target;  // the output the question asks for
    // What two of the doubts found: the input the asked words name ("find K
    // that places the poles ..."), and a symbol the question asks with that
    // no result of this capability has ("M_r in dB"). Rankings compare them
    // with another reading's result.
    std::optional<std::string> asked_input;
    std::optional<std::string> asked_symbol;
    std::size_t unread = 0;  // stated values that no input received
    // Values given by name to an input of a capability of the same inputs
    // and more ("ω_n = 5" beside ζ for the percent overshoot), which the
    // asked result does not take: "ω_n = 5", as written.
    std::vector<std::string> unused;
    float score = 0.0f;  // 0 from read_capability; the ranking score of the caller
    float fit = 0.0f;    // how well the asked words match the target; 0 without one
    // The question speaks of this capability: it asks for one of its results
    // or gives one of its inputs a value, and asks in words it knows.
    bool in_scope = false;
    // A polynomial placed is the characteristic polynomial of the unity
    // feedback loop around the question's one transfer function.
    bool unity_loop = false;
    // The state matrix placed is that of the state equations the question
    // writes ("x1' = -x1 + u, x2' = x1 - 4x2, y = x2").
    bool written_system = false;
    // A first-order lag with a dead time written with its numbers
    // ("0.6e^(-8s)/(45s+1)") was placed on the gain, the time constant and
    // the dead time.
    bool delayed_lag = false;
    // The weights of a quadratic cost the question writes ("the integral of
    // (x^2 + 0.5u^2)") were placed.
    bool weighed_cost = false;
    // Nothing missing, no doubt about the values and at most one about the
    // wording, nothing left unread: can run as read.
    bool clean() const { return needs.empty() && doubts.empty() && unread == 0 && soft_doubts.size() <= 1; }
    bool operator==(const Reading&) const = default;
};

// Reads a procedure of `model` against a question's tokens, in steps whose
// order is part of the result: values written by name ("Kp = 2"), lists,
// stated numbers placed by the words around them, choice options, then what
// is missing, the asked output and its wording, words the capability does
// not mention, words that tell it from capabilities of the same inputs, and
// the asked phrase and fit. `index` is the model's index. Reads only, never
// fails, and gives the same reading for the same arguments.
Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens);

// ---- The question reader ----------------------------------------------------------

// The answer record of a typed question as a JSON object: the size limits,
// then the documented questions, else the readings of the best-scoring
// capabilities, ranked and chosen by the close-call rules. A complete
// reading runs its capability. Never fails. With KZ_ASK_DEBUG=1 in the
// environment one line per reading (at most 8) goes to standard error.
json::Value ask(const Model& model, std::string_view question);

}  // namespace kz

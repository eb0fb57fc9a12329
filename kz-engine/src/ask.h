// The question reader's foundations and the capability search.
//
// * Tokens and words: a text becomes `Token`s (words, numbers, bracketed
//   lists, symbols) and normalised content words, the one form in which
//   question words and capability words are compared everywhere.
// * Word lists and word matching: the stop words, the list nouns, label
//   words and the small set and sequence tests the capability reader uses.
// * Documented questions: every "forms" entry of a pack becomes a
//   `DocumentedQuestion`, a token pattern with slots where a typed question
//   may write other values; `read_documented_form` matches a typed question
//   against one and places its values.
// * The capability word index: one immutable index per model with weighted
//   word fields, word weights, the vocabulary, the documented questions and
//   the input signatures, shared through a process-wide cache;
//   `score_capabilities` is the prefilter of both the reader and the search.
// * The capability search: a short search text to the JSON list of the best
//   matching capabilities, tolerant of words still being typed and of small
//   typing errors.
//
// Nothing here fails: a text that is not valid UTF-8 reads as if each bad
// byte were U+FFFD, and a question that cannot be read gives empty results.
// Every function may run on any thread.
#pragma once

#include <array>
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

// The reading limits of a text: characters read and tokens made.
inline constexpr std::size_t kQuestionCharLimit = 2000;
inline constexpr std::size_t kQuestionTokenLimit = 400;

// The tokens of a text, in text order: at most the first 2000 characters are
// read and at most 400 tokens made. An empty or all-white-space text gives
// none. Typographic dashes, quotes, dots and "≤"/"≥" are read as their ASCII
// forms first.
std::vector<Token> tokenize_question(std::string_view text);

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

// ---- Word sets and word lists ------------------------------------------------

// Hashes texts so that sets of strings can be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Inserts a word; true when it was already there.
bool word_set_insert(WordSet& set, std::string word);

// The 110 words that carry no content, compared byte for byte with a
// lower-case word.
extern const std::array<std::string_view, 110> STOP_WORDS;
// The 26 nouns that only say that values form a collection ("set", "data",
// "sample", ...), compared with a normalised lower-case word.
extern const std::array<std::string_view, 26> LIST_NOUNS;

bool is_stop_word(std::string_view word);
bool is_list_noun(std::string_view word);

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
// token_words of a text lower-cased with "-" and "_" read as blanks.
std::vector<std::string> phrase_words(std::string_view text);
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

// The unit written after a number: its text (the unit tokens' texts joined),
// the parsed unit and the number of tokens it covers (1 to 7).
struct UnitAfter {
    std::string text;
    Unit unit;
    std::size_t count = 0;
};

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

// The longest unit of up to 7 tokens written right after the number token at
// `index` ('5 m/s' -> "m/s" over 3 tokens; '5 m / s' -> "m"), or nothing.
std::optional<UnitAfter> read_unit_after(std::span<const Token> tokens, std::size_t index);

// Numbers within a relative 1e-9 of each other (both finite), or arrays of
// the same length whose elements are pairwise close; false for anything else.
bool values_close(const json::Value& a, const json::Value& b);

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

// The documented question of one "forms" entry of a model's pack, with the
// slots that are unambiguous and confirmed by the form's checks; nothing for
// a form that cannot be used.
std::optional<DocumentedQuestion> documented_questions(const Model& model, const json::Value& form);

// Two documented values agree: numbers within a relative 1e-6, lists and
// list texts element by element, other texts token by token; with `si_mode`
// two objects by their "si" numbers.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode);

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
};

// The model's index, built on first use and shared through a process-wide
// cache of at most 64 indexes keyed by the model record's identity and a
// fingerprint of its pack. The index holds no reference into the model.
std::shared_ptr<const CapabilityIndex> capability_index(const Model& model);

// Builds the index of a model (uncached).
CapabilityIndex build_capability_index(const Model& model);

// Appends the field of the content words of the texts, every "_" read as a
// blank, with the given weight.
void index_add_field(std::vector<IndexField>& fields, std::span<const std::string> texts, float weight);

// The sorted (type, or "number" when empty; kind) pairs of the inputs, only
// the required ones when `required_only` is set.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);

// True when any field of entry `number` holds the word.
bool entry_has_word(const std::vector<IndexEntry>& entries, std::size_t number, std::string_view word);

// The entries that match the query, as (entry position, score), best first
// and equal scores by key: for every query token the best product of field
// weight, form weight and word weight over its forms and the entry's fields,
// summed over the tokens, plus a name-coverage term for the exact words.
std::vector<std::pair<std::size_t, float>> score_capabilities(const CapabilityIndex& index, const Query& query);

// ---- The capability search ----------------------------------------------------

// The weighted vocabulary words of one query word: itself (1.0), words it
// begins (0.85 while `open`, the last word of a text still being typed; 0.7
// otherwise) and words one or two typing errors away (0.65, 0.5); at most 40,
// best first.
std::vector<WordForm> word_forms(std::span<const std::string> vocabulary, std::string_view word, bool open);

// The compact JSON list of at most `limit` capabilities of the model that
// match the search text, best first: objects with "key", "name", "kind",
// "topic", "score" (3 decimals) and "snippet". "[]" when nothing matches.
std::string search_capabilities(const Model& model, std::string_view text, std::size_t limit);

}  // namespace kz

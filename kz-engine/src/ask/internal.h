// Character helpers shared by the sources of the question reader. Texts are
// read as Unicode scalar values with every byte that does not start a
// well-formed UTF-8 sequence read as U+FFFD, so no input makes a reader fail
// and every text the reader builds is valid UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kz/json.h"
#include "kz/text.h"
#include "reader.h"

namespace kz::ask_detail {

// A fixed word table searched by length and bytes: the words of each length
// in one row, each compared by its first byte before the rest.
class WordTable {
public:
    template <std::size_t N>
    explicit WordTable(const std::array<std::string_view, N>& words) {
        for (std::string_view w : words) {
            if (w.size() >= rows_.size()) rows_.resize(w.size() + 1);
            rows_[w.size()].push_back(w);
        }
    }
    bool contains(std::string_view word) const {
        if (word.empty() || word.size() >= rows_.size()) return false;
        for (std::string_view w : rows_[word.size()])
            if (w[0] == word[0] && w == word) return true;
        return false;
    }

private:
    std::vector<std::vector<std::string_view>> rows_;
};

// A verb that ends an asked phrase ("what damping ratio gives 10%
// overshoot"): gives, yields, makes, results, ...
bool is_phrase_verb(std::string_view w);
// A mark that ends a sentence or a clause of its own: . ? ! ;
bool is_sentence_end(const Token& t);

// The mark of one part of a question written in parts, at its position
// among the tokens, and its length in tokens.
struct PartMark {
    std::size_t at = 0;
    std::size_t length = 0;
};
// Where the part marks of a question are looked for.
enum class PartMarkPlace {
    // Marks that open a sentence (or follow ":"), from the first label:
    // "(a)" or "a)", "(i)" or "i)", a list of steps "1)".
    opening,
    // Marks "(a)" anywhere, the first of them any letter up to "(e)": the
    // parts kept when the parts before them were left out.
    anywhere,
};
// The marks of a question's parts, in the order of their labels ("(a) ...
// (b) ... (c) ..."): each mark's label follows the one before it; a mark
// out of order is no mark. At most 8 lettered and 6 roman parts.
std::vector<PartMark> part_marks(std::span<const Token> tokens, PartMarkPlace place);
// A word that says how the question is put ("whether", "really",
// "thanks"), not which quantity it asks.
bool framing_word(std::string_view w);

// The characters of a text, at most `limit` of them.
std::u32string decode_text(std::string_view text, std::size_t limit = SIZE_MAX);
// The UTF-8 bytes of characters.
std::string encode_text(std::u32string_view chars);
// Typeset notation ("\frac{3}{s+1}", a bmatrix, "\zeta", "Q = I_2" beside a
// matrix) rewritten as the plain text the reader reads.
std::u32string plain_notation(std::u32string text);
// The digit a superscript character writes ("²" 2), or -1.
int superscript_digit(char32_t c);
// The text with every ill-formed byte replaced by U+FFFD.
std::string valid_text(std::string_view text);

// The first n characters of a valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n);

// Unicode White_Space.
bool is_white(char32_t c);
// An ASCII letter or a character of Unicode's Alphabetic property.
bool is_alphabetic(char32_t c);
// A character of the numeric general categories (Nd, Nl, No).
bool is_numeric(char32_t c);
// A character of Unicode's Uppercase property.
bool is_uppercase(char32_t c);
inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Full Unicode lower case, in no particular language (lower_text with a
// quick path for ASCII texts and each ill-formed byte read as U+FFFD).
std::string lower_case(std::string_view text);
// Whether lower_case(text) starts with `prefix`; a text whose start is
// ASCII is compared there without being lowered whole.
bool lower_case_starts_with(std::string_view text, std::string_view prefix);

// Every occurrence of `from` replaced by `to`.
std::string replace_char(std::string_view text, char from, char to);
// The text without any `c`.
std::string remove_char(std::string_view text, char c);
// The pieces of a text split at every `sep`, empty pieces included.
std::vector<std::string_view> split_text(std::string_view text, char sep);

// The double of a JSON number's decimal text (infinite beyond the double
// range); nothing for a value that is not a number.
std::optional<double> json_number_value(const json::Value& v);
// A JSON number holding a finite double in its shortest form ("2.0",
// "0.25", "1e-07"); null for a value that is not finite.
json::Value double_json(double x);
// |a - b| <= max(|a|, |b|, 1e-300) * tolerance, both finite.
bool close_numbers(double a, double b, double tolerance);

// A model's texts (names, meanings) are read again for every question and
// every capability; these give their tokens, content words and label words
// from a per-thread cache, emptied when it holds 8192 texts (the results
// handed out stay valid).
std::shared_ptr<const std::vector<Token>> text_tokens(std::string_view text);

// One per-thread cache of one function of a model's text (each call site's
// `make`, a lambda, has its own type, hence its own cache), emptied when it holds 8192
// texts; the results handed out stay valid. Only for results that depend on
// the text alone, never on a question: a cached result is the one `make`
// gives, so no answer changes.
// A model's texts are asked for again and again at the same address: a
// slot chosen by the address keeps the last text seen there with its
// result, found by comparing the text alone (no hash of it); the text, not
// the address, decides, so a slot holding another text is simply missed.
template <class T, class F>
std::shared_ptr<const T> cached_of_text(std::string_view text, F make) {
    struct Recent {
        std::string text;
        std::shared_ptr<const T> value;
    };
    thread_local std::array<Recent, 512> recent;
    Recent& slot = recent[((reinterpret_cast<std::uintptr_t>(text.data()) >> 3) ^ text.size()) % recent.size()];
    if (slot.value && slot.text == text) return slot.value;
    thread_local std::unordered_map<std::string, std::shared_ptr<const T>, TextHash, std::equal_to<>> cache;
    std::shared_ptr<const T> value;
    if (auto it = cache.find(text); it != cache.end()) {
        value = it->second;
    } else {
        if (cache.size() >= 8192) cache.clear();
        value = std::make_shared<const T>(make(text));
        cache.emplace(std::string(text), value);
    }
    slot.text.assign(text);
    slot.value = value;
    return value;
}

std::shared_ptr<const std::vector<std::string>> text_words(std::string_view text);
// The asked phrase of a model's whole text (a result's meaning, a
// capability's name): asked_phrase of its tokens, from the same cache.
std::shared_ptr<const AskedPhrase> text_phrase(std::string_view text);
// The phrase words of a model's text (phrase_words), from the same cache.
std::shared_ptr<const std::vector<std::string>> text_phrase_words(std::string_view text);
std::shared_ptr<const std::vector<LabelCandidate>> text_labels(std::string_view text);

// What the asking sentence is depends on the question's tokens alone, yet
// every candidate's reading asks for it many times. While one question's
// tokens are read (a QuestionScope on the stack), request_span, asked_range,
// asked_words and yes_no_words work each out once for exactly those tokens
// (the same memory and length) and hand the same result out again; any
// other token span is worked out as before. The scope ends with the
// question, so nothing is kept from one question to the next. The tokens
// must stay alive and unchanged while the scope lives.
struct QuestionFacts {
    const Token* data = nullptr;
    std::size_t size = 0;
    std::optional<std::pair<std::size_t, std::size_t>> request_span, asked_range;
    std::optional<std::vector<std::string>> asked_words, yes_no_words;
    // The asked words normalised, with their hyphen pieces, as the asked
    // output is looked for by them.
    std::optional<std::vector<std::string>> asked_output_terms;
    // The same with a yes-or-no question's words where none is asked, as
    // each reading compares them.
    std::optional<std::vector<std::string>> asked_terms;
    // The question's word pieces, normalised, in order, and as a set with
    // the events the question says are reached, as each reading starts.
    std::optional<std::vector<std::string>> pieces;
    std::optional<WordSet> heard;
    // The normalised hyphen pieces of the question's words, with "db" for
    // a decibel spelled out, as outputs differing by a qualifier are told
    // apart by them.
    std::optional<WordSet> said_words;
    // The unit written after each token position, once asked for.
    std::vector<std::optional<std::optional<UnitAfter>>> units_after;
    // The words around the value at each token position, by the count of
    // tokens after it that are its unit, once asked for.
    std::vector<std::vector<std::pair<std::size_t, std::vector<ContextWord>>>> value_contexts;
    // Whether the question says the right half plane and the left one, as
    // the counts of roots in either are told apart by them.
    std::optional<std::pair<bool, bool>> half_planes;
    // The question's words without apostrophes: those without a hyphen
    // normalised, and those with one as written, as capabilities of the
    // same inputs are told apart by them.
    std::optional<std::pair<WordSet, WordSet>> plain_and_hyphenated;
    // Whether the words of the value at each token position name an input
    // of any capability, once asked for (the same for every reading).
    std::vector<std::optional<bool>> names_some_input;
    // The one signal unit a filter step's values are written in (each unit
    // after a number it or its square), null when there is none, once
    // asked for.
    std::optional<std::optional<Dimension>> estimate_level;
    // The token ranges of the formulas that name an estimate, as each
    // reading sets their values aside.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> named_formulas;
    // The tokens no step reads as values, worked out for the question's
    // values at `held_for`, as each reading starts.
    std::optional<std::vector<bool>> held_tokens;
    const void* held_for = nullptr;
    // The token ranges of the words that name a value a connector brings
    // in, worked out for the question's values at `value_names_for`, as
    // each reading's asked phrase leaves them out.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> value_names;
    const void* value_names_for = nullptr;
};

class QuestionScope {
public:
    explicit QuestionScope(std::span<const Token> tokens);
    ~QuestionScope();
    QuestionScope(const QuestionScope&) = delete;
    QuestionScope& operator=(const QuestionScope&) = delete;

private:
    QuestionFacts facts_;
    QuestionFacts* outer_;
};

// The facts of the question being read when `tokens` are its tokens, else
// null.
QuestionFacts* question_facts(std::span<const Token> tokens);

}  // namespace kz::ask_detail

// Word lists and word matching: label words, word pieces of tokens and
// phrases, and the set and sequence tests of the capability reader.
#include <algorithm>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

// The length floor applies to the word as passed, so callers normalize first when they want the
// normalized form measured.
bool is_label_word(std::string_view word) {
    return char_count(word) >= 3 && !is_stop_word(word) && !is_list_noun(word);
}

// Tests the normalized form and, unlike is_label_word, sets no minimum length, so a two-letter
// word can enter the set here although next_label_word would pass over it.
void add_label_word(WordSet& set, std::string_view text) {
    std::string n = normalize_word(text);
    if (!is_stop_word(n) && !is_list_noun(n)) set.insert(std::move(n));
}

std::vector<LabelCandidate> label_candidates(std::string_view text) {
    std::vector<LabelCandidate> out;
    for (const Token& t : tokenize_question(text)) {
        if (t.kind != TokenKind::word) continue;
        const std::string compared = remove_char(t.lower, '\'');
        // A hyphenated token yields one candidate per usable piece, each carrying the whole
        // compound: "band-pass" offers its two pieces with "band-pass" as the whole. The compound
        // is not a candidate word by itself.
        if (compared.find('-') != std::string::npos) {
            for (std::string_view piece : split_text(compared, '-')) {
                std::string n = normalize_word(piece);
                if (is_label_word(n)) out.push_back({std::move(n), compared});
            }
            continue;
        }
        std::string n = normalize_word(compared);
        // The stop-word test runs on both forms, because normalizing can change a stop word into
        // something the list does not hold.
        if (is_label_word(n) && !is_stop_word(compared)) out.push_back({std::move(n), std::nullopt});
    }
    return out;
}

// Only the pointers move, so the candidates must outlive the list. Candidates equal in word and
// whole keep their earlier order.
void sort_label_candidates(std::vector<const LabelCandidate*>& list) {
    std::stable_sort(list.begin(), list.end(), [](const LabelCandidate* a, const LabelCandidate* b) {
        if (a->word != b->word) return a->word < b->word;
        // An absent whole word comes first (optional's order).
        return a->whole < b->whole;
    });
}

// Works as a resumable scan: the cursor moves past each word looked at, so calling again with the
// same cursor gives the next match, and none once the end is reached.
std::optional<std::string> next_label_word(std::span<const std::string> words, std::size_t& cursor,
                                           const WordSet& excluded) {
    while (cursor < words.size()) {
        const std::string& w = words[cursor++];
        if (!is_label_word(w)) continue;
        if (!excluded.empty() && excluded.contains(std::string_view(w))) continue;
        return w;
    }
    return std::nullopt;
}

std::vector<std::string> token_words(std::span<const Token> tokens) {
    std::vector<std::string> out;
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::word) continue;
        for (std::string_view piece : split_text(t.lower, '-'))
            if (!piece.empty()) out.push_back(remove_char(piece, '\''));
    }
    return out;
}

// Both joiners become blanks before tokenizing, so "low-pass", "low_pass" and "low pass" give the
// same word sequence.
std::vector<std::string> phrase_words(std::string_view text) {
    std::string s = lower_case(text);
    std::replace(s.begin(), s.end(), '-', ' ');
    std::replace(s.begin(), s.end(), '_', ' ');
    return token_words(tokenize_question(s));
}

std::vector<std::string> hyphen_pieces(std::string_view word) {
    std::vector<std::string> out;
    for (std::string_view piece : split_text(word, '-')) out.push_back(normalize_word(piece));
    return out;
}

void add_underscore_pieces(WordSet& set, std::string_view text) {
    for (std::string_view piece : split_text(text, '_')) set.insert(normalize_word(piece));
}

// The cursor must be an iterator into `set`, which must not lose the element it points at between
// calls. "and" is passed over and so is not reported as missing.
std::optional<std::string> next_missing_word(const WordSet& set, const WordSet& other,
                                             WordSet::const_iterator& cursor) {
    while (cursor != set.end()) {
        const std::string& w = *cursor++;
        if (w != "and" && !other.contains(std::string_view(w))) return w;
    }
    return std::nullopt;
}

// Returns the index of the phrase, not of the match. Phrase words are normalized here but `words`
// is compared as given, so the caller must pass normalized words.
std::optional<std::size_t> next_phrase_in(std::span<const std::string> phrases, std::size_t& cursor,
                                          std::span<const std::string> words) {
    while (cursor < phrases.size()) {
        const std::size_t at = cursor++;
        std::vector<std::string> phrase = phrase_words(phrases[at]);
        // An empty phrase would otherwise match at the first position.
        if (phrase.empty() || phrase.size() > words.size()) continue;
        for (std::string& w : phrase) w = normalize_word(w);
        for (std::size_t start = 0; start + phrase.size() <= words.size(); ++start)
            if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(start))) return at;
    }
    return std::nullopt;
}

// Walking the smaller set keeps the number of lookups low; the count is the same whichever set
// comes first.
std::size_t count_common_words(const WordSet& a, const WordSet& b) {
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    std::size_t n = 0;
    for (const std::string& w : small)
        if (large.contains(std::string_view(w))) ++n;
    return n;
}

bool entry_has_word(const std::vector<IndexEntry>& entries, std::size_t number, std::string_view word) {
    if (number >= entries.size()) return false;
    for (const IndexField& f : entries[number].fields)
        if (f.words.contains(word)) return true;
    return false;
}

}  // namespace kz

// The asked phrase: request words, the words that name the asked quantity
// and its complement, the outputs a word names and how outputs overlap the
// asked words, and the asked output of a procedure.
#include <algorithm>

#include "kz/ask.h"
#include "kz/ask/internal.h"

namespace kz {

using namespace ask_detail;

namespace {

constexpr std::array<std::string_view, 14> kRequestWords = {
    "how",     "what",    "find",    "give",     "which",    "state",     "obtain",
    "compute", "express", "predict", "estimate", "evaluate", "calculate", "determine",
};

constexpr std::array<std::string_view, 55> kConnectorWords = {
    "given",  "with", "when",   "if",     "where",  "using", "that",   "which", "whose",  "assuming", "for",
    "from",   "of",   "in",     "at",     "to",     "by",    "on",     "after", "before", "under",    "between",
    "while",  "as",   "than",   "and",    "or",     "is",    "are",    "was",   "were",   "be",       "will",
    "does",   "do",   "would",  "should", "can",    "could", "must",   "has",   "have",   "had",      "about",
    "around", "over", "across", "among",  "within", "per",   "versus", "vs",    "into",   "onto",     "through",
};

constexpr std::array<std::string_view, 29> kLeadingFillers = {
    "a",        "is",        "an",        "be",          "are",           "was",    "the",    "its",
    "new",      "were",      "this",      "that",        "will",          "much",   "many",   "their",
    "these",    "would",     "value",     "exact",       "total",         "values", "needed", "required",
    "expected", "resulting", "numerical", "approximate", "corresponding",
};

constexpr std::array<std::string_view, 5> kComplementStarters = {"of", "in", "for", "about", "around"};

constexpr std::array<std::string_view, 10> kComplementFillers = {
    "a", "an", "of", "the", "its", "for", "this", "each", "these", "their",
};

constexpr std::array<std::string_view, 50> kStatementOpeners = {
    "verify",   "check",  "show", "prove", "decide", "test",  "confirm", "is",    "are",     "does",
    "do",       "can",    "will", "would", "should", "could", "if",      "given", "suppose", "assume",
    "consider", "let",    "use",  "using", "with",   "for",   "in",      "a",     "an",      "there",
    "we",       "i",      "you",  "they",  "it",     "here",  "this",    "that",  "these",   "those",
    "imagine",  "assess", "tell", "say",   "on",     "at",    "after",   "when",  "two",     "three",
};

bool is_connector(std::string_view w) {
    static const WordTable table(kConnectorWords);
    return table.contains(w);
}
bool is_leading_filler(std::string_view w) {
    static const WordTable table(kLeadingFillers);
    return table.contains(w);
}
bool is_complement_starter(std::string_view w) {
    static const WordTable table(kComplementStarters);
    return table.contains(w);
}
bool is_complement_filler(std::string_view w) {
    static const WordTable table(kComplementFillers);
    return table.contains(w);
}
bool is_statement_opener(std::string_view w) {
    static const WordTable table(kStatementOpeners);
    return table.contains(w);
}

bool is_sentence_end(const Token& t) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 &&
           std::string_view(".?!;").find(t.text[0]) != std::string_view::npos;
}

// A word token's compared form: its lower-case text without apostrophes.
std::string compared_form(const Token& t) { return remove_char(t.lower, '\''); }

// The outputs named by the last head word of their meaning's asked phrase.
bool meaning_names(const OutputSpec& output, std::string_view word) {
    const std::vector<Token> tokens = tokenize_question(output.meaning);
    const AskedPhrase phrase = asked_phrase(tokens, 0, tokens.size());
    return !phrase.head.empty() && normalize_word(phrase.head.back()) == word;
}

bool symbol_piece_names(const OutputSpec& output, std::string_view word) {
    const std::string symbol = lower_case(output.symbol);
    for (std::string_view piece : split_text(symbol, '_'))
        if (normalize_word(piece) == word) return true;
    return false;
}

// The label set of an output: its meaning's content words that are neither
// excluded nor list nouns, and "label X" for every lone capital letter X.
std::size_t label_count(const OutputSpec& output, const WordSet& excluded) {
    WordSet labels;
    for (std::string& w : content_words(output.meaning))
        if (!excluded.contains(std::string_view(w)) && !is_list_noun(w)) labels.insert(std::move(w));
    for (const Token& t : tokenize_question(output.meaning)) {
        if (t.kind != TokenKind::word) continue;
        const std::u32string chars = decode_text(t.text);
        if (chars.size() == 1 && is_uppercase(chars[0])) labels.insert("label " + t.text);
    }
    return labels.size();
}

// The words an output is known by when the question's asked terms are
// matched against it: its meaning's content words, the normalised non-empty
// pieces of its lower-case symbol split at "_", and the whole symbol
// normalised.
WordSet output_words(const OutputSpec& output) {
    const std::vector<std::string> meaning = content_words(output.meaning);
    WordSet words(meaning.begin(), meaning.end());
    const std::string symbol = lower_case(output.symbol);
    for (std::string_view piece : split_text(symbol, '_'))
        if (!piece.empty()) words.insert(normalize_word(piece));
    words.insert(normalize_word(symbol));
    return words;
}

// Without an asked phrase: the output sharing the most words of the asking
// sentence, when exactly one shares the most and it shares any.
std::optional<std::string> output_of_sentence(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (procedure.outputs.empty()) return std::nullopt;
    const auto [start, end] = request_span(tokens);
    WordSet question;
    for (std::size_t k = start; k < end; ++k) {
        if (tokens[k].kind != TokenKind::word) continue;
        std::string w = normalize_word(compared_form(tokens[k]));
        if (!is_stop_word(w) && !is_list_noun(w)) question.insert(std::move(w));
    }
    std::vector<std::pair<std::size_t, std::size_t>> counts;  // (count, output position)
    for (std::size_t k = 0; k < procedure.outputs.size(); ++k) {
        const OutputSpec& out = procedure.outputs[k];
        const std::vector<std::string> meaning = content_words(out.meaning);
        WordSet words(meaning.begin(), meaning.end());
        words.insert(normalize_word(lower_case(out.symbol)));
        counts.emplace_back(count_common_words(question, words), k);
    }
    if (counts.size() == 1)
        return counts[0].first >= 1 ? std::optional<std::string>(procedure.outputs[0].symbol) : std::nullopt;
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (counts[0].first == 0 || counts[0].first == counts[1].first) return std::nullopt;
    return procedure.outputs[counts[0].second].symbol;
}

}  // namespace

bool is_request_word(std::string_view lower) {
    static const WordTable table(kRequestWords);
    return table.contains(lower);
}

std::pair<std::size_t, std::size_t> request_span(std::span<const Token> tokens) {
    std::size_t start = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].kind == TokenKind::word && is_request_word(tokens[k].lower)) start = k;
    std::size_t end = tokens.size();
    for (std::size_t k = start + 1; k < tokens.size(); ++k)
        if (is_sentence_end(tokens[k])) {
            end = k;
            break;
        }
    return {start, end};
}

AskedPhrase asked_phrase(std::span<const Token> tokens, std::size_t start, std::size_t end) {
    AskedPhrase out;
    const std::size_t stop = std::min(end, tokens.size());
    std::size_t pos = start;
    while (pos < stop) {
        const Token& t = tokens[pos];
        if (t.kind != TokenKind::word) {
            // Before the quantity's first word a number, "'" or "%" may stand
            // ("the 2 % settling time"); anything else ends the phrase.
            if (out.head.empty() && (t.kind == TokenKind::number || t.text == "'" || t.text == "%")) {
                ++pos;
                continue;
            }
            break;
        }
        std::string w = compared_form(t);
        if (out.head.empty()) {
            // The first word after the fillers is taken even when it is a
            // connector: "the value of the gain" names "of the gain".
            if (!is_leading_filler(w)) out.head.push_back(std::move(w));
        } else if (is_connector(w)) {
            break;
        } else {
            out.head.push_back(std::move(w));
        }
        ++pos;
        if (out.head.size() == 8) break;
    }
    if (pos >= stop || tokens[pos].kind != TokenKind::word || !is_complement_starter(tokens[pos].lower)) return out;
    for (std::size_t k = pos + 1; k < stop; ++k) {
        const Token& t = tokens[k];
        if (t.kind != TokenKind::word) break;
        // A connector ends the complement before any filler is passed over:
        // "the response of the loop for K = 2" qualifies by "loop" only.
        std::string w = compared_form(t);
        if (is_connector(w)) break;
        if (is_complement_filler(w)) continue;
        if (out.complement.size() == 6) break;
        out.complement.push_back(std::move(w));
    }
    return out;
}

std::vector<std::string> asked_words(std::span<const Token> tokens) {
    const auto [start, end] = request_span(tokens);
    if (start < tokens.size() && tokens[start].kind == TokenKind::word && is_request_word(tokens[start].lower))
        return asked_phrase(tokens, start + 1, end).head;
    if (tokens.empty() || tokens[0].kind != TokenKind::word || is_statement_opener(tokens[0].lower)) return {};
    return asked_phrase(tokens, start, end).head;
}

std::optional<std::size_t> output_for_word(std::span<const OutputSpec> outputs, std::string_view word,
                                           std::size_t& cursor) {
    while (cursor < outputs.size()) {
        const std::size_t at = cursor++;
        if (meaning_names(outputs[at], word) || symbol_piece_names(outputs[at], word)) return at;
    }
    return std::nullopt;
}

std::vector<std::string> expanded_asked_words(std::span<const std::string> words) {
    std::vector<std::string> out;
    auto keep = [&](std::string w) {
        if (!is_stop_word(w) && !is_list_noun(w)) out.push_back(std::move(w));
    };
    for (const std::string& word : words) {
        keep(normalize_word(word));
        if (word.find('-') == std::string::npos) continue;
        for (const std::string& piece : hyphen_pieces(word))
            if (!piece.empty()) keep(piece);
    }
    return out;
}

std::optional<OutputOverlap> output_overlaps(std::span<const std::size_t> positions, std::size_t& cursor,
                                             std::span<const OutputWords> records, std::string_view word,
                                             const ProcedureSpec& procedure, const WordSet& excluded,
                                             std::span<const std::string> question_words) {
    while (cursor < positions.size()) {
        const std::size_t p = positions[cursor++];
        if (p >= records.size() || p >= procedure.outputs.size() || !records[p].words.contains(word)) continue;
        OutputOverlap o;
        for (const std::string& w : question_words)
            if (records[p].words.contains(std::string_view(w))) ++o.matches;
        o.labels = label_count(procedure.outputs[p], excluded);
        o.symbol = records[p].symbol;
        return o;
    }
    return std::nullopt;
}

std::optional<std::string> find_asked_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    // The asked terms keep stop words ("value"), which some symbols spell.
    std::vector<std::string> terms;
    for (const std::string& w : asked_words(tokens)) {
        terms.push_back(normalize_word(w));
        if (w.find('-') == std::string::npos) continue;
        for (const std::string& piece : hyphen_pieces(w))
            if (!piece.empty()) terms.push_back(piece);
    }
    std::optional<std::string> head;
    if (terms.size() == 1) {
        head = terms[0];
    } else {
        for (auto it = terms.rbegin(); it != terms.rend() && !head; ++it)
            if (char_count(*it) >= 2) head = *it;
    }
    if (!head) return output_of_sentence(procedure, tokens);
    const std::string& h = *head;

    std::vector<OutputWords> records;
    for (const OutputSpec& out : procedure.outputs) records.push_back({output_words(out), out.symbol});

    std::vector<std::size_t> candidates;
    std::size_t cursor = 0;
    while (auto at = output_for_word(procedure.outputs, h, cursor)) candidates.push_back(*at);
    if (candidates.empty())
        for (std::size_t k = 0; k < procedure.outputs.size(); ++k) candidates.push_back(k);

    const WordSet excluded(terms.begin(), terms.end());
    std::vector<OutputOverlap> ratings;
    cursor = 0;
    while (auto o = output_overlaps(candidates, cursor, records, h, procedure, excluded, terms))
        ratings.push_back(*std::move(o));

    if (ratings.empty()) {
        // No output holds the head word: the procedure's own name may still
        // say it ("what is the Pade approximation" of a procedure so named).
        const std::vector<Token> name = tokenize_question(procedure.name);
        const AskedPhrase phrase = asked_phrase(name, 0, name.size());
        if (phrase.head.empty() || normalize_word(phrase.head.back()) != h || procedure.outputs.empty())
            return std::nullopt;
        for (const OutputSpec& out : procedure.outputs)
            if (out.symbol == procedure.primary) return out.symbol;
        if (procedure.outputs.size() == 1) return procedure.outputs[0].symbol;
        return std::nullopt;
    }

    std::size_t best = 0;
    for (const OutputOverlap& r : ratings) best = std::max(best, r.matches);
    const OutputOverlap* only = nullptr;
    std::size_t tied = 0;
    for (const OutputOverlap& r : ratings)
        if (r.matches == best && tied++ == 0) only = &r;
    if (tied == 1) return only->symbol;
    const OutputOverlap* plain = nullptr;
    std::size_t plain_count = 0;
    for (const OutputOverlap& r : ratings)
        if (r.matches == best && r.labels == 0 && plain_count++ == 0) plain = &r;
    if (plain_count == 1) return plain->symbol;
    return std::nullopt;
}

}  // namespace kz

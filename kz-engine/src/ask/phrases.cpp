// The asked phrase: request words, the words that name the asked quantity
// and its complement, the outputs a word names and how outputs overlap the
// asked words, and the asked output of a procedure.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

// The word a piece of a symbol shortens: "num" and "den" name the
// numerator and denominator also where the meaning says otherwise ("den",
// the "characteristic polynomial" of a state-space model's transfer
// function).
std::string_view symbol_full_word(std::string_view piece) {
    if (piece == "num") return "numerator";
    if (piece == "den") return "denominator";
    return {};
}

using namespace ask_detail;

// The asking sentence worked out from the tokens; the functions of the same
// names hand these out once per question (QuestionScope).
static std::pair<std::size_t, std::size_t> worked_out_request_span(std::span<const Token> tokens);
static std::pair<std::size_t, std::size_t> worked_out_asked_range(std::span<const Token> tokens);
static std::vector<std::string> worked_out_asked_words(std::span<const Token> tokens);
static std::vector<std::string> worked_out_yes_no_words(std::span<const Token> tokens);

namespace {

// "whats" is "what's" typed without its apostrophe.
constexpr std::array<std::string_view, 15> kRequestWords = {
    "how",     "what",    "find",     "give",     "which",     "state",     "obtain", "compute",
    "express", "predict", "estimate", "evaluate", "calculate", "determine", "whats",
};

constexpr std::array<std::string_view, 55> kConnectorWords = {
    "given",  "with", "when",   "if",     "where",  "using", "that",   "which", "whose",  "assuming", "for",
    "from",   "of",   "in",     "at",     "to",     "by",    "on",     "after", "before", "under",    "between",
    "while",  "as",   "than",   "and",    "or",     "is",    "are",    "was",   "were",   "be",       "will",
    "does",   "do",   "would",  "should", "can",    "could", "must",   "has",   "have",   "had",      "about",
    "around", "over", "across", "among",  "within", "per",   "versus", "vs",    "into",   "onto",     "through",
};

constexpr std::array<std::string_view, 31> kLeadingFillers = {
    "a",        "is",        "an",        "be",          "are",           "was",     "the",      "its",
    "new",      "were",      "this",      "that",        "will",          "much",    "many",     "their",
    "these",    "would",     "value",     "exact",       "total",         "values",  "needed",   "required",
    "expected", "resulting", "numerical", "approximate", "corresponding", "setting", "settings",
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

// The openers of a question answered by yes or no ("is the loop stable?").
bool is_yes_no_opener(std::string_view w) {
    static constexpr std::array<std::string_view, 5> kOpeners = {"is", "are", "does", "do", "can"};
    static const WordTable table(kOpeners);
    return table.contains(w);
}

// A word token's compared form: its lower-case text without apostrophes.
std::string compared_form(const Token& t) { return remove_char(t.lower, '\''); }

// The outputs named by the last head word of their meaning's asked phrase.
// That head word, normalised, is made once per meaning text.
bool meaning_names(const OutputSpec& output, std::string_view word) {
    const auto head = cached_of_text<std::optional<std::string>>(output.meaning, [](std::string_view meaning) {
        const auto phrase = text_phrase(meaning);
        return phrase->head.empty() ? std::nullopt : std::optional<std::string>(normalize_word(phrase->head.back()));
    });
    return *head && **head == word;
}

// The normalised pieces of the lower-case symbol (empty ones included) are
// made once per symbol.
bool symbol_piece_names(const OutputSpec& output, std::string_view word) {
    const auto pieces = cached_of_text<std::vector<std::string>>(output.symbol, [](std::string_view symbol) {
        std::vector<std::string> out;
        const std::string lower = lower_case(symbol);
        for (std::string_view piece : split_text(lower, '_')) out.push_back(normalize_word(piece));
        return out;
    });
    return std::any_of(pieces->begin(), pieces->end(),
                       [&](const std::string& piece) { return piece == word || symbol_full_word(piece) == word; });
}

// The label set of an output: its meaning's content words that are neither
// excluded nor list nouns, and "label X" for every lone capital letter X.
std::size_t label_count(const OutputSpec& output, const WordSet& excluded) {
    WordSet labels;
    for (const std::string& w : *text_words(output.meaning))
        if (!excluded.contains(std::string_view(w)) && !is_list_noun(w)) labels.insert(w);
    for (const Token& t : *text_tokens(output.meaning)) {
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
// Made once per meaning and symbol: the cache's key holds the meaning's
// length before both texts, so no two outputs share a key unless both
// texts are the same.
std::shared_ptr<const WordSet> output_words(const OutputSpec& output) {
    // The key is built in one buffer per thread: no allocation once it has
    // grown to the longest key.
    thread_local std::string key;
    key.clear();
    key += std::to_string(output.meaning.size());
    key += ':';
    key += output.meaning;
    key += output.symbol;
    return cached_of_text<WordSet>(key, [&output](std::string_view) {
        const auto meaning = text_words(output.meaning);
        WordSet words(meaning->begin(), meaning->end());
        const std::string symbol = lower_case(output.symbol);
        for (std::string_view piece : split_text(symbol, '_')) {
            if (piece.empty()) continue;
            words.insert(normalize_word(piece));
            if (const std::string_view full = symbol_full_word(piece); !full.empty()) words.insert(std::string(full));
        }
        words.insert(normalize_word(symbol));
        return words;
    });
}

// Without an asked phrase: the output sharing the most words of the asking
// sentence, when exactly one shares the most and it shares any. The name of
// a function written with its argument ("G(s) = ...", "L(s)") names the
// given function, no result: "G(s) = 4/(s^2 + 5s + 4). Is it overdamped?"
// asks nothing of the "DC gain G(0)".
std::optional<std::string> output_of_sentence(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (procedure.outputs.empty()) return std::nullopt;
    const auto [start, end] = request_span(tokens);
    WordSet question;
    for (std::size_t k = start; k < end; ++k) {
        if (tokens[k].kind != TokenKind::word) continue;
        if (char_count(tokens[k].lower) == 1 && k + 1 < tokens.size() && tokens[k + 1].text == "(" &&
            !tokens[k + 1].space_before)
            continue;
        std::string w = normalize_word(compared_form(tokens[k]));
        if (!is_stop_word(w) && !is_list_noun(w)) question.insert(std::move(w));
    }
    std::vector<std::pair<std::size_t, std::size_t>> counts;  // (count, output position)
    // A symbol spelled of words ("Ts_envelope") holds those words too.
    for (std::size_t k = 0; k < procedure.outputs.size(); ++k)
        counts.emplace_back(count_common_words(question, *output_words(procedure.outputs[k])), k);
    if (counts.size() == 1)
        return counts[0].first >= 1 ? std::optional<std::string>(procedure.outputs[0].symbol) : std::nullopt;
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (counts[0].first == 0 || counts[0].first == counts[1].first) return std::nullopt;
    return procedure.outputs[counts[0].second].symbol;
}

// The numbers written in the asked range before its first asked word ("10"
// and "90" of "the 10-90 % rise time"), signs dropped; without them, a
// percent right after the asked words ("2" of "settling time (2%)").
std::vector<std::string> leading_numbers(std::span<const Token> tokens) {
    std::vector<std::string> out;
    const std::pair<std::size_t, std::size_t> range = asked_range(tokens);
    const std::size_t from = range.first, to = range.second;
    for (std::size_t k = from; k < to && k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind == TokenKind::word) {
            if (is_leading_filler(remove_char(t.lower, '\''))) continue;
            break;
        }
        if (t.kind == TokenKind::number) out.push_back(remove_char(remove_char(t.text, '-'), '+'));
    }
    if (!out.empty()) return out;
    // A percent written right after the asked words, bare or in
    // parentheses, qualifies them the same way ("settling time (2%)",
    // "settling time 5 %").
    std::size_t k = from;
    while (k < to && k < tokens.size() && tokens[k].kind == TokenKind::word) ++k;
    if (k == from || k >= to || k >= tokens.size()) return out;
    if (tokens[k].text == "(" || tokens[k].lower == "from") ++k;
    const auto percent = [&](std::size_t at) {
        return at < to && at < tokens.size() && (tokens[at].text == "%" || tokens[at].lower == "percent");
    };
    const auto number = [&](std::size_t at) {
        return at < to && at < tokens.size() && tokens[at].kind == TokenKind::number;
    };
    if (!number(k)) return out;
    // A pair of levels after the asked words names the variant as one
    // before them does ("rise time 0-100", "rise time from 0 to 100
    // percent", "rise time (10 % to 90 %)").
    std::size_t next = k + 1;
    if (percent(next)) ++next;
    std::size_t second = 0;
    if (next < to && next < tokens.size() && (tokens[next].text == "-" || tokens[next].lower == "to") &&
        number(next + 1))
        second = next + 1;
    // "0-100" reads as 0 and -100: a signed number written against the
    // first is the second level.
    else if (number(next) && tokens[next].text.starts_with('-') && !tokens[next].space_before)
        second = next;
    if (second > 0) {
        out.push_back(remove_char(remove_char(tokens[k].text, '-'), '+'));
        out.push_back(remove_char(remove_char(tokens[second].text, '-'), '+'));
    } else if (percent(k + 1)) {
        out.push_back(remove_char(remove_char(tokens[k].text, '-'), '+'));
    }
    return out;
}

}  // namespace

bool is_connector_word(std::string_view lower) { return is_connector(lower); }

namespace ask_detail {

bool is_sentence_end(const Token& t) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 &&
           std::string_view(".?!;").find(t.text[0]) != std::string_view::npos;
}

namespace {

// The length of the mark at k of a part labelled `label` (or numbered
// `number` in a list of steps), or 0.
std::size_t part_mark_at(std::span<const Token> tokens, std::size_t k, std::string_view label, std::size_t number,
                         PartMarkPlace place) {
    const std::size_t n = tokens.size();
    const bool opening = place == PartMarkPlace::opening;
    if (opening && k > 0 && !is_sentence_end(tokens[k - 1]) && tokens[k - 1].text != ":") return 0;
    if (k + 2 < n && tokens[k].text == "(" && tokens[k + 1].lower == label && tokens[k + 2].text == ")") return 3;
    if (!opening || k + 1 >= n || tokens[k + 1].text != ")") return 0;
    if (tokens[k].lower == label) return 2;
    if (tokens[k].kind == TokenKind::number && tokens[k].text == std::to_string(number)) return 2;
    return 0;
}

}  // namespace

std::vector<PartMark> part_marks(std::span<const Token> tokens, PartMarkPlace place) {
    static constexpr std::array<std::string_view, 8> kLetters = {"a", "b", "c", "d", "e", "f", "g", "h"};
    static constexpr std::array<std::string_view, 6> kRoman = {"i", "ii", "iii", "iv", "v", "vi"};
    const bool opening = place == PartMarkPlace::opening;
    std::vector<PartMark> marks;
    bool roman = false;
    std::size_t first = 0;  // the first mark's letter, counted from "a"
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Every mark closes with ")": "(a)" two tokens on, "a)" or "1)" one.
        if (!(k + 2 < n && tokens[k].text == "(" && tokens[k + 2].text == ")") &&
            !(opening && k + 1 < n && tokens[k + 1].text == ")"))
            continue;
        if (marks.empty()) {
            for (std::size_t f = 0; f < (opening ? 1 : 5) && marks.empty(); ++f)
                if (const std::size_t m = part_mark_at(tokens, k, kLetters[f], 1, place)) {
                    first = f;
                    marks.push_back({k, m});
                }
            if (marks.empty() && opening)
                if (const std::size_t m = part_mark_at(tokens, k, kRoman[0], 1, place)) {
                    roman = true;
                    marks.push_back({k, m});
                }
            continue;
        }
        const std::size_t order = marks.size();
        if (roman ? order >= kRoman.size() : first + order >= kLetters.size()) break;
        if (const std::size_t m =
                part_mark_at(tokens, k, roman ? kRoman[order] : kLetters[first + order], order + 1, place))
            marks.push_back({k, m});
    }
    return marks;
}

// A word that says how the question is put, not which quantity it asks:
// whether something holds, how sure or exact the answer should be, thanks
// ("determine whether the system is observable", "what's the overshoot
// really?", "roughly how long", "the rank, thanks"), or a measured
// quantity's qualifier that every measurement of it carries ("the apparent
// dead time").
bool framing_word(std::string_view w) {
    static constexpr std::array<std::string_view, 10> kWords = {
        "whether", "really", "actually", "roughly", "approximately", "thank", "thanks", "truly", "indeed", "apparent"};
    static const WordTable table(kWords);
    return table.contains(w);
}

// Verbs that end the words naming a quantity, as connectors do: "what
// damping ratio gives 5 % overshoot", "what gain makes the loop stable".
bool is_phrase_verb(std::string_view w) {
    // "what steady error remains", "what offset persists": a verb of
    // lasting ends the words naming the quantity as well.
    // "the coefficient that multiplies e[k-1]": a verb of what the quantity
    // does to a signal ends its words too, and so does one of where things
    // are ("how many poles lie (land, sit) in the RHP").
    static constexpr std::array<std::string_view, 32> kVerbs = {
        "gives",   "give",       "yields",   "yield",  "makes",  "make",    "produces", "leads",
        "causes",  "ensures",    "achieves", "places", "brings", "keeps",   "results",  "occurs",
        "follows", "go",         "lie",      "comes",  "come",   "remains", "remain",   "persists",
        "persist", "multiplies", "multiply", "lies",   "land",   "lands",   "sit",      "sits"};
    static const WordTable table(kVerbs);
    return table.contains(w);
}

}  // namespace ask_detail

bool is_request_word(std::string_view lower) {
    static const WordTable table(kRequestWords);
    // "what's" is "whats" with its apostrophe: the same request. "where's"
    // and "wheres" are always "where is", a question, never the connector
    // "where" that brings in a symbol's meaning.
    return table.contains(lower) || (lower == "what's" && table.contains("whats")) || lower == "where's" ||
           lower == "wheres";
}

bool request_word_at(std::span<const Token> tokens, std::size_t k) {
    // "need ||G||_2 for ...": "need" opening the question's last sentence
    // is the writer's request with its "I" left out. Elsewhere it is the
    // verb of a question already asked ("what gain do I need") or states a
    // requirement that a later sentence asks about ("Need 45 deg of phase
    // at 8 rad/s. Where does the pole go?").
    // So does "need" after the writer as its subject, with an adverb or
    // none ("I need the integral time", "we mainly need Ti"), when a word
    // that is no connector or pronoun follows ("I need it for a report"
    // asks nothing) and no question word of the sentence came before ("what
    // gain do I need for ..." asks by its "what"). After a question asked
    // earlier, only "need the ..." names what is wanted most.
    // A pronoun or "help" after "need" names no result, at a sentence's
    // start as after "I" ("need it for a noise calc", "I need it for a
    // report").
    const auto needs_no_result = [&] {
        static constexpr std::array<std::string_view, 9> kNoObject = {"it",    "this", "that", "them",   "these",
                                                                      "those", "help", "some", "someone"};
        return k + 1 < tokens.size() && among(tokens[k + 1].lower, kNoObject);
    };
    const auto writer_needs = [&] {
        if (k == 0 || k + 1 >= tokens.size() || tokens[k + 1].kind != TokenKind::word ||
            is_connector(tokens[k + 1].lower))
            return false;
        if (tokens[k + 1].lower != "the")
            for (std::size_t j = 0; j < k; ++j)
                if (tokens[j].kind == TokenKind::word && is_request_word(tokens[j].lower)) return false;
        static constexpr std::array<std::string_view, 8> kAdverbs = {"mainly", "just",     "only",   "really",
                                                                     "also",   "actually", "mostly", "primarily"};
        std::size_t subject = k - 1;
        if (subject > 0 && among(tokens[subject].lower, kAdverbs)) --subject;
        if (tokens[subject].text != "I" && tokens[subject].lower != "we") return false;
        for (std::size_t j = subject; j-- > 0 && !is_sentence_end(tokens[j]);)
            if (tokens[j].kind == TokenKind::word && is_request_word(tokens[j].lower)) return false;
        return true;
    };
    if (k < tokens.size() && tokens[k].lower == "need" && !needs_no_result() &&
        (k == 0 || is_sentence_end(tokens[k - 1]) || writer_needs())) {
        for (std::size_t j = k + 1; j + 1 < tokens.size(); ++j)
            if (is_sentence_end(tokens[j]) && tokens[j + 1].kind == TokenKind::word) return false;
        return true;
    }
    if (k >= tokens.size() || tokens[k].kind != TokenKind::word || !is_request_word(tokens[k].lower)) return false;
    // "..., and at which frequency?", "the H-infinity norm and at what
    // frequency it sits": a question word after "and" and a preposition
    // adds a second question to the one asked first, which leads.
    if ((tokens[k].lower == "what" || tokens[k].lower == "which") && k >= 2 && tokens[k - 2].lower == "and" &&
        (tokens[k - 1].lower == "at" || tokens[k - 1].lower == "in" || tokens[k - 1].lower == "by" ||
         tokens[k - 1].lower == "on" || tokens[k - 1].lower == "to"))
        return false;
    // "where's" asks as "where is" does: after a request of its sentence
    // ("What's the PM, and where's the gain crossover?") the first request
    // leads.
    if (tokens[k].lower == "where's" || tokens[k].lower == "wheres")
        for (std::size_t j = k; j-- > 0 && !is_sentence_end(tokens[j]);)
            if (tokens[j].kind == TokenKind::word && is_request_word(tokens[j].lower)) return false;
    // "state" and "estimate" are nouns as often as requests: not after a
    // determiner ("the previous estimate x = 1") nor before a connector or
    // a value ("state at t = 2 s", "state x0 = [1, 0]").
    // A request verb right after a modal is the verb of a clause about the
    // system ("the maximum phase lead it can give", "what overshoot will it
    // give"), unless the writer or the reader is its subject ("how I can
    // calculate", "could you find").
    static constexpr std::array<std::string_view, 8> kModals = {"can",    "could", "will",  "would",
                                                                "should", "may",   "might", "must"};
    if (k > 0 && tokens[k - 1].kind == TokenKind::word && among(tokens[k - 1].lower, kModals) &&
        !(k > 1 && (tokens[k - 2].text == "I" || tokens[k - 2].lower == "we" || tokens[k - 2].lower == "you")))
        return false;
    // A request verb after a question word and its "does" is the question's
    // verb: "how much overshoot does a damping ratio of 0.5 give?", "what
    // ultimate period does it find?"; so is one after a modal whose subject
    // stands between them ("how much phase lead can a lead compensator give
    // at most?"), unless that subject is the writer or the reader ("how can
    // I find ...", "what could you give me ...").
    const bool writer_subject =
        k > 0 && (tokens[k - 1].text == "I" || tokens[k - 1].lower == "we" || tokens[k - 1].lower == "you");
    if (tokens[k].lower != "how" && tokens[k].lower != "what" && tokens[k].lower != "which") {
        bool does = false;
        for (std::size_t j = k; j-- > 0 && !is_sentence_end(tokens[j]);) {
            const std::string_view w = tokens[j].lower;
            does = does || w == "does" || w == "do" || w == "will" || w == "would" ||
                   (!writer_subject && j + 1 < k && among(w, kModals));
            if (does && (w == "how" || w == "what" || w == "which")) return false;
        }
    }
    if (tokens[k].lower != "state" && tokens[k].lower != "estimate") return true;
    static constexpr std::array<std::string_view, 12> kDeterminers = {
        "a", "an", "the", "its", "this", "that", "new", "prior", "initial", "previous", "current", "updated"};
    if (k > 0 && tokens[k - 1].kind == TokenKind::word && among(tokens[k - 1].lower, kDeterminers)) return false;
    if (k + 1 < tokens.size()) {
        const Token& next = tokens[k + 1];
        if (next.kind != TokenKind::word) return false;
        // "state feedback", "state matrix": the noun of a compound names
        // the system's state ("does state feedback K = [4 3] stabilise
        // ...?" asks by its "does").
        static constexpr std::array<std::string_view, 14> kStateNouns = {
            "feedback",  "space",      "matrix",   "vector", "variable",  "variables", "equation",
            "equations", "transition", "observer", "model",  "estimator", "weighting", "weights"};
        if (tokens[k].lower == "state" && among(next.lower, kStateNouns)) return false;
        if (is_connector(next.lower) && next.lower != "which" && next.lower != "whether") return false;
        if (k + 2 < tokens.size() && (tokens[k + 2].text == "=" || tokens[k + 2].text == ":")) return false;
    }
    return true;
}

// The event a verb of arrival at `verb` names: "reach its first peak",
// "hit the peak" name the peak, so "how long ... to reach its first peak"
// asks a peak time. Any other verb or event, or a number after the verb
// ("reach 90 %"), names none.
std::optional<std::string> reached_event(std::span<const Token> tokens, std::size_t verb) {
    if (verb >= tokens.size()) return std::nullopt;
    const std::string_view v = tokens[verb].lower;
    if (v != "reach" && v != "hit" && v != "attain" && v != "reaches" && v != "hits" && v != "attains")
        return std::nullopt;
    std::size_t k = verb + 1;
    while (k < tokens.size() && (tokens[k].lower == "its" || tokens[k].lower == "the" || tokens[k].lower == "a" ||
                                 tokens[k].lower == "first"))
        ++k;
    // The response's maximum is its peak ("reach its maximum", "its top").
    static constexpr std::array<std::string_view, 5> kPeak = {"peak", "maximum", "max", "top", "highest"};
    if (k < tokens.size() && among(tokens[k].lower, kPeak)) return std::string("peak");
    return std::nullopt;
}

namespace {

// The unit of a level that names a variant of a quantity after its
// number: "2 %" of a settling band, "-3 dB" of a bandwidth.
bool level_word(const Token& t) { return t.text == "%" || t.lower == "percent" || t.lower == "db"; }

// The closing words of a question that offers a choice of verdicts after a
// colon or a dash: "s^3 + s^2 + 9s + 9: stable, marginal or unstable?",
// "... - minimum phase or not?". They are two to four choices of one or two
// words of at least 4 letters, separated by commas, the last two joined by
// the one "or"; their first position, or none.
std::optional<std::size_t> verdict_choices(std::span<const Token> tokens) {
    std::size_t last = tokens.size();
    while (last > 0 && is_sentence_end(tokens[last - 1])) --last;
    std::size_t first = last;
    while (first > 0 && (tokens[first - 1].kind == TokenKind::word || tokens[first - 1].text == ",")) --first;
    if (first == 0 || first == last || (tokens[first - 1].text != ":" && tokens[first - 1].text != "-"))
        return std::nullopt;
    std::vector<std::size_t> sizes(1, 0);
    std::size_t or_at = 0, ors = 0;
    for (std::size_t k = first; k < last; ++k) {
        const Token& t = tokens[k];
        if (t.text == "," || t.lower == "or") {
            // ", or" separates once.
            if (sizes.back() == 0 && !(t.lower == "or" && k > first && tokens[k - 1].text == ",")) return std::nullopt;
            if (sizes.back() != 0) sizes.push_back(0);
            if (t.lower == "or") {
                ++ors;
                or_at = sizes.size() - 1;
            }
            continue;
        }
        if (request_word_at(tokens, k) || is_yes_no_opener(t.lower) || (is_stop_word(t.lower) && t.lower != "not"))
            return std::nullopt;
        // Symbols and acronyms ("Ti or Td?", "PI or PID?") choose among
        // results or options, not verdicts.
        if (t.lower != "not" && (char_count(t.lower) < 4 || std::any_of(t.text.begin() + 1, t.text.end(),
                                                                        [](char c) { return c >= 'A' && c <= 'Z'; })))
            return std::nullopt;
        if (++sizes.back() > 2) return std::nullopt;
    }
    if (ors != 1 || or_at + 1 != sizes.size() || sizes.back() == 0 || sizes.size() < 2 || sizes.size() > 4)
        return std::nullopt;
    return first;
}

}  // namespace

namespace {

bool is_superscript_char(char32_t c) {
    return c == 0x00B2 || c == 0x00B3 || c == 0x00B9 || (c >= 0x2070 && c <= 0x2079);
}

// "s", "z", "s²": the variable of a written polynomial.
bool polynomial_variable(const Token& t) {
    if (t.kind != TokenKind::word) return false;
    const std::u32string chars = decode_text(t.text);
    return !chars.empty() && (chars[0] == U's' || chars[0] == U'z') &&
           std::all_of(chars.begin() + 1, chars.end(), is_superscript_char);
}

// A word that may be a term of a polynomial written in letters: one letter
// ("a s", "K") or a gain letter before a few letters ("Ks", "Kp").
bool letter_term_word(const Token& t) {
    if (t.kind != TokenKind::word) return false;
    if (char_count(t.text) == 1) return true;
    return t.text.size() <= 3 && (t.text[0] == 'K' || t.text[0] == 'k') &&
           std::all_of(t.text.begin() + 1, t.text.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The tokens before position k end a polynomial written in s or z ("s^3 +
// 2s^2 + 3s + 4", "(s+1)(s+2)", "s^3 + Ks + 8"): its last token is a number,
// the variable or ")", and the run of terms before it holds the variable and
// an operator.
bool polynomial_before(std::span<const Token> tokens, std::size_t k) {
    const Token& last = tokens[k - 1];
    if (last.kind != TokenKind::number && !polynomial_variable(last) && last.text != ")") return false;
    bool variable = false, operation = false;
    for (std::size_t j = k; j-- > 0;) {
        const Token& t = tokens[j];
        if (t.kind == TokenKind::number) continue;
        if (t.kind == TokenKind::symbol && t.text.size() == 1 &&
            std::string_view("+-*/^()").find(t.text) != std::string_view::npos) {
            operation = operation || (t.text != "(" && t.text != ")");
            continue;
        }
        if (polynomial_variable(t)) {
            variable = true;
            continue;
        }
        if (letter_term_word(t) && j + 1 < k) continue;
        break;
    }
    return variable && operation;
}

}  // namespace

std::pair<std::size_t, std::size_t> asked_range(std::span<const Token> tokens) {
    QuestionFacts* facts = question_facts(tokens);
    if (!facts) return worked_out_asked_range(tokens);
    if (!facts->asked_range) facts->asked_range = worked_out_asked_range(tokens);
    return *facts->asked_range;
}

namespace {

// "Hi, ...", "Hey all - ...", "Hello team: ...", "Good morning everyone,
// ...": a greeting that opens the question, with the few words naming whom
// it greets up to its comma, colon, dash, "!" or ".", asks nothing; nor does
// the short remark that may follow it ("Hi, quick one: ...", "Hello,
// a quick question. ..."). The index of the first token after them, or 0
// when the question opens otherwise.
std::size_t greeting_end(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 9> kGreetings = {"hi", "hello", "hey",       "hiya", "howdy",
                                                                   "yo", "heya",  "greetings", "dear"};
    static constexpr std::array<std::string_view, 12> kRemarkWords = {
        "quick", "one", "question", "query", "sanity", "check", "simple", "small", "short", "a", "another", "here"};
    if (tokens.empty() || tokens[0].kind != TokenKind::word) return 0;
    std::size_t k = 1;
    if (tokens[0].lower == "good" && tokens.size() > 1 &&
        (tokens[1].lower == "morning" || tokens[1].lower == "afternoon" || tokens[1].lower == "evening"))
        k = 2;
    else if (!among(tokens[0].lower, kGreetings))
        return 0;
    const auto mark = [](const Token& t) {
        return t.text == "," || t.text == ":" || t.text == "!" || t.text == "-" || t.text == ".";
    };
    // The words up to the mark that ends a run opened at `from`, of at
    // most three words (each a remark word when `remark`), or 0.
    const auto run_end = [&](std::size_t from, bool remark) -> std::size_t {
        for (std::size_t j = from; j < tokens.size() && j <= from + 3; ++j) {
            if (mark(tokens[j])) return j > from || !remark ? j + 1 : 0;
            if (tokens[j].kind != TokenKind::word) return 0;
            if (remark && !among(tokens[j].lower, kRemarkWords)) return 0;
        }
        return 0;
    };
    std::size_t end = run_end(k, false);
    if (end == 0) return 0;
    while (end < tokens.size() && mark(tokens[end])) ++end;
    if (const std::size_t remark = run_end(end, true)) end = remark;
    return end < tokens.size() && tokens[end].kind == TokenKind::word ? end : 0;
}

}  // namespace

std::pair<std::size_t, std::size_t> worked_out_asked_range(std::span<const Token> tokens) {
    const auto [request_start, end] = request_span(tokens);
    if (request_word_at(tokens, request_start)) return {request_start + 1, end};
    // A greeting before the asked words is no part of them.
    const std::size_t start = std::max(request_start, greeting_end(tokens));
    // Without a request word the question may state its values first and
    // ask last: "zeta = 0.5, wn = 4: peak time?", "... is 1. Damping ratio?".
    // The last segment after ":" or a sentence mark asks, when it opens
    // with a word that no value is given to.
    const std::size_t n = tokens.size();
    std::size_t last = n;
    while (last > 0 && is_sentence_end(tokens[last - 1])) --last;
    // A sentence closed by "." after the question's "?" tells why or
    // thanks ("H2 norm of ...? Need this for my thesis."): the segment
    // that the "?" closes asks.
    if (last < n && tokens[last].text != "?")
        for (std::size_t k = last; k-- > 0;)
            if (tokens[k].text == "?") {
                last = k;
                break;
            }
    // "rise time = ?" asks the words before the blank as "rise time?" does.
    const bool blank = last > 0 && last < n && tokens[last - 1].text == "=" && tokens[last].text == "?";
    if (blank) --last;
    const bool asked_mark = last < n && (tokens[last].text == "?" || blank);
    // Closing words after a comma that open with "in" say the unit or the
    // setting of the answer ("..., gain margin, in dB?", "most phase it can
    // add, in deg?"), not the quantity: what comes before them asks.
    if (asked_mark) {
        std::size_t unit = last;
        while (unit > 0 && last - unit < 3 && tokens[unit - 1].kind == TokenKind::word) --unit;
        if (unit > 1 && unit < last && tokens[unit].lower == "in" && tokens[unit - 1].text == ",") last = unit - 1;
    }
    // An arrow leads from the values to what is asked: "zeta = 0.45, wn =
    // 6.5 -> rise time?".
    const auto arrow = [&](std::size_t k) {
        const std::string_view t = tokens[k].text;
        return t == "->" || t == "=>" || t == "→" ||
               (t == ">" && k > 0 && !tokens[k].space_before &&
                (tokens[k - 1].text == "-" || tokens[k - 1].text == "="));
    };
    // A dash set apart by spaces between words marks the segment as ":"
    // does: "..., zero a decade below wc - pole?". A dash beside a number
    // is a sign or a difference ("(s - 1)", "r .5 - q"), not a mark, unless
    // only words of four letters or more follow it up to the "?" ("r .5 -
    // steady prior variance?"), which no arithmetic writes.
    const auto words_to_mark = [&](std::size_t k) {
        if (!asked_mark || char_count(tokens[k + 1].text) < 4) return false;
        for (std::size_t j = k + 1; j < last; ++j)
            if (tokens[j].kind != TokenKind::word) return false;
        return true;
    };
    // A dash typed as two hyphens ("... /s -- integral time Ti") is one.
    const auto spaced_dash = [&](std::size_t k) {
        if (tokens[k].text != "-" || k == 0 || k + 1 >= n || !tokens[k + 1].space_before ||
            tokens[k + 1].kind != TokenKind::word)
            return false;
        std::size_t dash = k;
        if (!tokens[k].space_before && tokens[k - 1].text == "-" && tokens[k - 1].space_before) dash = k - 1;
        if (!tokens[dash].space_before || dash == 0) return false;
        return tokens[dash - 1].kind == TokenKind::word ||
               (polynomial_before(tokens, dash) && !letter_term_word(tokens[k + 1])) ||
               (tokens[dash - 1].kind == TokenKind::number && words_to_mark(k));
    };
    // A question that ends in a few words after a comma asks those: "a phase
    // lead of 30 degrees at 8 rad/s, alpha?".
    // Typed without any "?", the few closing words ask too when a percent
    // band in parentheses closes them: "poles at -3 ± j3, settling time
    // (2%)" asks the settling time as "..., settling time?" does.
    const bool no_mark = std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.text == "?"; });
    const auto closing_band = [&](std::size_t k) {
        return k + 4 <= last && tokens[k].text == "(" && tokens[k + 1].kind == TokenKind::number &&
               (tokens[k + 2].text == "%" || tokens[k + 2].lower == "percent") &&
               (tokens[last - 1].text == ")" && (k + 4 == last || (k + 5 == last && tokens[k + 3].lower == "band")));
    };
    const auto asking_comma = [&](std::size_t k) {
        if (tokens[k].text != "," || k + 1 >= last) return false;
        std::size_t words_end = k + 1;
        while (words_end < last && tokens[words_end].kind == TokenKind::word) ++words_end;
        if (words_end == k + 1 || words_end - k - 1 > 3) return false;
        if (words_end == last) return asked_mark;
        return no_mark && closing_band(words_end);
    };
    // "With the zero a decade below crossover, where does the pole go?": a
    // "where" question of a place ("where is the pole", "where should it
    // go") after the comma of a clause that sets it up asks. "Where does
    // the locus break away" asks by its verb, which the whole sentence
    // reads.
    for (std::size_t k = last; k-- > start;) {
        if (is_sentence_end(tokens[k])) break;
        if (tokens[k].text != "," || k + 2 >= last || tokens[k + 1].lower != "where") continue;
        bool place = among(tokens[k + 2].lower, {"is", "are"});
        if (among(tokens[k + 2].lower, {"does", "do", "should", "will", "would"}))
            for (std::size_t j = k + 3; j < last && !place; ++j)
                place = among(tokens[j].lower, {"go", "lie", "sit", "land", "be"});
        if (place) return {k + 1, last};
    }
    for (std::size_t k = last; k-- > 0;) {
        if (!(is_sentence_end(tokens[k]) || tokens[k].text == ":" || spaced_dash(k) || asking_comma(k) || arrow(k)))
            continue;
        const std::size_t from = k + 1;
        // The segment may open with the numbers of a variant: "...: 2%
        // settling time", "...: 10-90 % rise time?".
        std::size_t first_word = from;
        if (first_word < last && tokens[first_word].kind == TokenKind::number) {
            ++first_word;
            if (first_word + 1 < last && tokens[first_word].text == "-" &&
                tokens[first_word + 1].kind == TokenKind::number)
                first_word += 2;
            if (first_word < last && level_word(tokens[first_word])) ++first_word;
            if (first_word == from + 1) first_word = from;  // a lone number states a value
        }
        if (first_word >= last || tokens[first_word].kind != TokenKind::word) break;
        // Its words end at a connector or at its end, not at a value: "peak
        // time?" and "step response at t = 1 s" ask, "process gain 2" and
        // "x = 1" state.
        // A percent after the words qualifies them, as one before them
        // does: "settling time (2%)", and "settling time 2%?" asked as such.
        const auto percent_at = [&](std::size_t k) {
            return k + 1 < last && tokens[k].kind == TokenKind::number &&
                   (tokens[k + 1].text == "%" || tokens[k + 1].lower == "percent");
        };
        // A percent between the words is the variant of the result they
        // name: "Exact 2% settling time?", "true 5 % settling time of the
        // step response?".
        std::size_t after = first_word;
        while (after < last) {
            if (tokens[after].kind == TokenKind::word && !is_connector(tokens[after].lower)) {
                ++after;
                continue;
            }
            if (after > first_word && percent_at(after) && after + 2 < last &&
                tokens[after + 2].kind == TokenKind::word && !is_connector(tokens[after + 2].lower)) {
                after += 2;
                continue;
            }
            break;
        }
        // A time is never a percent, so a closing percent after words that
        // end in "time" is its band with or without "?" ("...: settling
        // time 2%").
        const bool time_band = after > first_word && tokens[after - 1].lower == "time";
        const bool qualified =
            after > first_word && after < last &&
            ((tokens[after].text == "(" && percent_at(after + 1) &&
              ((after + 4 == last && tokens[after + 3].text == ")") ||
               (after + 5 == last && tokens[after + 3].lower == "band" && tokens[after + 4].text == ")"))) ||
             (percent_at(after) && after + 2 == last && (asked_mark || time_band)));
        // So does a pair of levels, bare or in parentheses: "rise time 0 to
        // 100 %?", "rise time 0-100%?", "rise time (10 % to 90 %)?".
        const auto level_pair_to_end = [&](std::size_t j) {
            const bool open = j < last && tokens[j].text == "(";
            j += open;
            if (j >= last || tokens[j].kind != TokenKind::number) return false;
            ++j;
            if (j < last && (tokens[j].text == "%" || tokens[j].lower == "percent")) ++j;
            if (j + 1 < last && (tokens[j].lower == "to" || tokens[j].text == "-") &&
                tokens[j + 1].kind == TokenKind::number)
                j += 2;
            else if (j < last && tokens[j].kind == TokenKind::number && tokens[j].text.starts_with('-') &&
                     !tokens[j].space_before)
                ++j;
            else
                return false;
            if (j >= last || (tokens[j].text != "%" && tokens[j].lower != "percent")) return false;
            ++j;
            if (open) {
                if (j >= last || tokens[j].text != ")") return false;
                ++j;
            }
            return j == last;
        };
        const bool levels = after > first_word && asked_mark && level_pair_to_end(after);
        const bool ends_well = after >= last || (tokens[after].kind == TokenKind::word) || qualified || levels;
        if (!ends_well) break;
        return {from, last};
    }
    // Typed as keywords, with no request word and no mark: names with their
    // values, then the name of the result alone ("natural frequency 12
    // rad/s damping 0.1 peak time", "zeta 0.4, wn 3, overshoot"). The words
    // after the last value, past its unit, ask.
    // Keywords hold no words that join clauses or bring in nouns ("for",
    // "of", "at", "the"): prose like "damping ratio for 20 percent
    // overshoot" asks its first words.
    const bool keywords =
        std::none_of(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                     tokens.begin() + static_cast<std::ptrdiff_t>(last), [](const Token& t) {
                         return t.kind == TokenKind::word && t.lower != "and" &&
                                (is_connector(t.lower) || t.lower == "the" || t.lower == "a" || t.lower == "an");
                     });
    if (no_mark && keywords && last > start) {
        // The last value, its unit ("12 rad/s", "2 Hz") and a comma after
        // them end where the asked words begin.
        std::size_t value = last;
        while (value > start && tokens[value - 1].kind != TokenKind::number) --value;
        std::size_t words = value;
        if (value > start) {
            if (const std::optional<UnitAfter> unit = stated_unit_after(tokens, value - 1)) words += unit->count;
            if (words < last && tokens[words].text == ",") ++words;
        }
        if (value > start && words < last) {
            if (last - words <= 4 && !is_connector(tokens[words].lower) &&
                std::all_of(tokens.begin() + static_cast<std::ptrdiff_t>(words),
                            tokens.begin() + static_cast<std::ptrdiff_t>(last),
                            [](const Token& t) { return t.kind == TokenKind::word; }))
                return {words, last};
        }
    }
    return {start, end};
}

std::pair<std::size_t, std::size_t> request_span(std::span<const Token> tokens) {
    QuestionFacts* facts = question_facts(tokens);
    if (!facts) return worked_out_request_span(tokens);
    if (!facts->request_span) facts->request_span = worked_out_request_span(tokens);
    return *facts->request_span;
}

std::pair<std::size_t, std::size_t> worked_out_request_span(std::span<const Token> tokens) {
    std::size_t start = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (request_word_at(tokens, k)) start = k;
    std::size_t end = tokens.size();
    for (std::size_t k = start + 1; k < tokens.size(); ++k)
        if (is_sentence_end(tokens[k])) {
            end = k;
            break;
        }
    return {start, end};
}

namespace {

// A pronoun that opens a clause as its subject. A lone lower-case "i" may
// be a symbol (an index, the imaginary unit): only "I" is the writer.
bool subject_pronoun(const Token& t) {
    static constexpr std::array<std::string_view, 6> kPronouns = {"it", "they", "we", "you", "he", "she"};
    return t.text == "I" || among(t.lower, kPronouns);
}

// The auxiliary after "how far" that opens the clause asked of: "how far
// does it overshoot", "how far has it risen", "how far will it swing".
bool is_far_auxiliary(std::string_view w) {
    static constexpr std::array<std::string_view, 11> kAuxiliaries = {"does", "do",  "did", "will",  "would", "has",
                                                                      "have", "had", "can", "could", "should"};
    static const WordTable table(kAuxiliaries);
    return table.contains(w);
}

}  // namespace

bool is_how_adverb(std::string_view w) {
    return w == "far" || w == "fast" || w == "quickly" || w == "soon" || w == "rapidly";
}

// A noun that names where something is and no quantity of its own, before
// the clause that says where: "the point where ...", "what point do ...".
bool place_before_clause(std::span<const Token> tokens, std::size_t k) {
    if (k + 1 >= tokens.size()) return false;
    const std::string_view w = tokens[k].lower;
    const std::string_view next = tokens[k + 1].lower;
    return (w == "point" || w == "location" || w == "place") && (next == "where" || next == "do" || next == "does");
}

bool bars_around_word(std::span<const Token> tokens, std::size_t open) {
    return open + 2 < tokens.size() && tokens[open].text == "|" && tokens[open + 1].kind == TokenKind::word &&
           tokens[open + 2].text == "|" && !tokens[open + 1].space_before && !tokens[open + 2].space_before;
}

bool meaning_writes_modulus(std::string_view meaning, std::string_view x) {
    const std::string lower = lower_case(meaning);
    const std::string symbol(x);
    return lower.find("abs(" + symbol + ")") != std::string::npos ||
           lower.find("|" + symbol + "|") != std::string::npos;
}

AskedPhrase asked_phrase(std::span<const Token> tokens, std::size_t start, std::size_t end) {
    AskedPhrase out;
    const std::size_t stop = std::min(end, tokens.size());
    std::size_t pos = start;
    // "How long" asks for a time, of what the verb after "to" says: "how
    // long does it take to settle" asks a settling time.
    if (start > 0 && start < stop && tokens[start - 1].lower == "how" && tokens[start].lower == "long") {
        for (std::size_t k = start + 1; k + 1 < stop && !is_sentence_end(tokens[k]); ++k) {
            if (tokens[k].lower == "to" && tokens[k + 1].kind == TokenKind::word) {
                if (auto reached = reached_event(tokens.subspan(0, stop), k + 1))
                    out.head.push_back(std::move(*reached));
                else
                    out.head.push_back(compared_form(tokens[k + 1]));
                break;
            }
            // "how long until it settles", "how long before the response
            // settles": the verb after the clause's subject.
            if (tokens[k].lower == "until" || tokens[k].lower == "till" || tokens[k].lower == "before") {
                // A settling said after a longer subject ("how long before the
                // reading of a 1/(4s+1) thermometer settles within 5 %") is
                // still the event timed: never the headline time of the
                // capability.
                for (std::size_t m = k + 1; m < tokens.size() && m <= k + 16 && !is_sentence_end(tokens[m]); ++m)
                    if (tokens[m].lower == "settles" || tokens[m].lower == "settle" || tokens[m].lower == "settled") {
                        out.head.push_back(compared_form(tokens[m]));
                        break;
                    }
                if (!out.head.empty()) break;
                static constexpr std::array<std::string_view, 11> kSubject = {
                    "it", "the", "its", "this", "response", "output", "loop", "system", "signal", "step", "plant"};
                std::size_t m = k + 1;
                while (m < stop && m <= k + 4 && tokens[m].kind == TokenKind::word && among(tokens[m].lower, kSubject))
                    ++m;
                if (m > k + 1 && m < stop && tokens[m].kind == TokenKind::word) {
                    if (auto reached = reached_event(tokens.subspan(0, stop), m))
                        out.head.push_back(std::move(*reached));
                    else
                        out.head.push_back(compared_form(tokens[m]));
                }
                break;
            }
        }
        out.head.emplace_back("time");
        return out;
    }
    // "How large is the overshoot": the size asked is of the quantity after
    // the verb; "where is the pole" asks the pole.
    const auto verb = [&](std::size_t k) {
        return k < stop && (tokens[k].lower == "is" || tokens[k].lower == "are" || tokens[k].lower == "will");
    };
    if (start > 0 && start + 1 < stop && tokens[start - 1].lower == "how" &&
        (tokens[start].lower == "large" || tokens[start].lower == "big" || tokens[start].lower == "high" ||
         tokens[start].lower == "tall" || tokens[start].lower == "great") &&
        verb(start + 1))
        pos = start + 2;
    else if (start < stop && tokens[start].lower == "where" &&
             (verb(start + 1) ||
              (start + 1 < stop && (tokens[start + 1].lower == "does" || tokens[start + 1].lower == "do" ||
                                    tokens[start + 1].lower == "should"))))
        pos = start + 2;
    while (pos < stop) {
        const Token& t = tokens[pos];
        if (t.kind != TokenKind::word) {
            // Before the quantity's first word a number, "'" or "%" may stand
            // ("the 2 % settling time"); anything else ends the phrase.
            const bool between_numbers = t.text == "-" && pos > start && tokens[pos - 1].kind == TokenKind::number &&
                                         pos + 1 < stop && tokens[pos + 1].kind == TokenKind::number;
            if (out.head.empty() &&
                (t.kind == TokenKind::number || t.text == "'" || t.text == "%" || between_numbers)) {
                ++pos;
                continue;
            }
            // "the reset (integral) time": a word in brackets inside the
            // quantity's name glosses it, and the name goes on after it.
            if (!out.head.empty() && t.text == "(" && pos + 3 < stop && tokens[pos + 1].kind == TokenKind::word &&
                tokens[pos + 2].text == ")" && tokens[pos + 3].kind == TokenKind::word &&
                !is_connector(tokens[pos + 3].lower)) {
                pos += 3;
                continue;
            }
            break;
        }
        // A band written in words before the quantity ("the 10 to 90 %
        // rise time") is passed over as "10-90 %" is.
        if (out.head.empty() && t.lower == "to" && pos > 0 && tokens[pos - 1].kind == TokenKind::number &&
            pos + 1 < stop && tokens[pos + 1].kind == TokenKind::number) {
            ++pos;
            continue;
        }
        std::string w = compared_form(t);
        // A word with its value after the asked words names a value, not
        // the asked quantity: "10 90 rise time zeta 0.45 wn 3".
        // A number that begins a formula ("settling time 4/sigma") is none.
        const auto value_after = [&](std::size_t k) {
            if (k >= stop) return false;
            if (tokens[k].text == "=") return true;
            if (tokens[k].kind != TokenKind::number) return false;
            return k + 1 >= tokens.size() ||
                   (tokens[k + 1].text != "/" && tokens[k + 1].text != "*" && tokens[k + 1].text != "^");
        };
        if (!out.head.empty() && value_after(pos + 1)) break;
        // "what's the peak time really?": a word of how the question is put
        // closes the words naming the quantity.
        if (!out.head.empty() && framing_word(w)) break;
        // An operator written on its argument after the asked words
        // ("the characteristic polynomial det(sI - A)", "the eigenvalues
        // eig(A)") is the formula of the quantity named, not a word of it.
        if (!out.head.empty() && pos + 1 < stop && tokens[pos + 1].text == "(" && !tokens[pos + 1].space_before &&
            char_count(t.text) >= 3 && t.text == t.lower)
            break;
        if (out.head.empty()) {
            // The first word after the fillers is taken even when it is a
            // connector: "the value of the gain" names "of the gain".
            // A one-letter filler that closes the phrase is the asked
            // symbol itself: "what is a?" of b/(z - a), and so is one
            // followed by the form it is a symbol of ("what is a in
            // b/(z - a)", "the a of b/(z - a)").
            const bool in_form = pos + 3 < tokens.size() &&
                                 (tokens[pos + 1].lower == "in" || tokens[pos + 1].lower == "of") &&
                                 tokens[pos + 2].kind == TokenKind::word && tokens[pos + 3].text == "/";
            const bool closes = pos + 1 >= stop || is_sentence_end(tokens[pos + 1]) || in_form;
            if (!is_leading_filler(w) || (closes && char_count(w) == 1 && tokens[pos].text == w))
                out.head.push_back(std::move(w));
        } else if (subject_pronoun(t) && out.head.size() == 1 &&
                   (out.head[0] == "does" || out.head[0] == "do" || out.head[0] == "did")) {
            // After an auxiliary the pronoun is the subject of the verb
            // asked, no word of it: "how much does it overshoot" asks what
            // "how much does the response overshoot" asks.
        } else if (is_connector(w) || is_phrase_verb(w) || subject_pronoun(t) ||
                   ((w == "end" || w == "ends" || w == "wind" || w == "winds") && pos + 1 < stop &&
                    tokens[pos + 1].lower == "up")) {
            // A subject opens the clause after the quantity: "how much
            // maximum phase it is giving" asks the maximum phase. So does a
            // verb with its particle: "how many poles end up in the RHP".
            break;
        } else {
            out.head.push_back(std::move(w));
        }
        ++pos;
        if (out.head.size() == 8) break;
    }
    // "the point where the asymptotes cross the real axis" and "at what
    // point do the asymptotes intersect it" ask what the clause says, as
    // "where do the asymptotes cross" does.
    if (out.head.size() == 1 && pos > start && pos + 1 < stop && place_before_clause(tokens, pos - 1)) {
        AskedPhrase clause = asked_phrase(tokens, pos + 1, end);
        if (!clause.head.empty()) return clause;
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

bool is_factor_word(std::string_view lower) {
    static constexpr std::array<std::string_view, 6> kFactors = {"twice",  "double", "thrice",
                                                                 "triple", "half",   "times"};
    static const WordTable table(kFactors);
    return table.contains(lower);
}

bool is_scaling_participle(std::string_view lower) {
    static constexpr std::array<std::string_view, 4> kParticiples = {"doubled", "halved", "tripled", "quadrupled"};
    static const WordTable table(kParticiples);
    return table.contains(lower);
}

bool is_combining_noun(std::string_view lower) {
    static constexpr std::array<std::string_view, 11> kNouns = {"sum",      "product",    "ratio",  "difference",
                                                                "quotient", "average",    "mean",   "square",
                                                                "cube",     "reciprocal", "inverse"};
    static const WordTable table(kNouns);
    return table.contains(lower);
}

bool scales_or_combines(std::span<const Token> tokens, std::size_t k) {
    if (k >= tokens.size()) return false;
    const std::string_view w = tokens[k].lower;
    const std::string_view next = k + 1 < tokens.size() ? std::string_view(tokens[k + 1].lower) : std::string_view();
    return is_scaling_participle(w) || (is_combining_noun(w) && (next == "of" || next == "between")) ||
           (is_factor_word(w) && (next == "the" || next == "its"));
}

std::optional<std::string> asked_combination(const AskedPhrase& phrase) {
    const std::vector<std::string>& head = phrase.head;
    if (head.size() == 1 && is_combining_noun(head[0])) return head[0];
    // A factor, then the quantity it scales after "of" (the complement) or
    // a determiner. "times" follows a number ("3 times", whose number the
    // phrase passes over) or a number word ("three times").
    std::size_t at = 0;
    if (head.size() >= 2 && head[1] == "times") {
        const std::string_view first[] = {head[0]};
        const std::optional<NumberWords> number = read_number_words(first, 0);
        if (!number || number->count != 1) return std::nullopt;
        at = 1;
    }
    if (at >= head.size() || !is_factor_word(head[at])) return std::nullopt;
    const bool quantity_follows = at + 1 < head.size()
                                      ? head[at + 1] == "the" || head[at + 1] == "its" || head[at + 1] == "their"
                                      : !phrase.complement.empty();
    if (!quantity_follows) return std::nullopt;
    return head[at];
}

bool process_model_word(std::string_view word) { return word == "first-order-plus-dead-time"; }

std::vector<std::string> asked_words(std::span<const Token> tokens) {
    QuestionFacts* facts = question_facts(tokens);
    if (!facts) return worked_out_asked_words(tokens);
    if (!facts->asked_words) facts->asked_words = worked_out_asked_words(tokens);
    return *facts->asked_words;
}

std::vector<std::string> worked_out_asked_words(std::span<const Token> tokens) {
    const auto [start, end] = request_span(tokens);
    if (request_word_at(tokens, start)) {
        // "determine whether the system is observable" asks the verdict
        // its clause names: the clause's words are the asked ones.
        if (start + 1 < end && (tokens[start + 1].lower == "whether" || tokens[start + 1].lower == "if")) {
            std::vector<std::string> out;
            for (std::size_t k = start + 2; k < end; ++k) {
                if (tokens[k].kind != TokenKind::word) continue;
                std::string w = normalize_word(compared_form(tokens[k]));
                if (!is_stop_word(w) && !is_list_noun(w) && char_count(w) >= 3) out.push_back(std::move(w));
            }
            return out;
        }
        return asked_phrase(tokens, start + 1, end).head;
    }
    // A choice of verdicts names no quantity; its words ask yes or no.
    if (verdict_choices(tokens)) return {};
    auto [from, to] = asked_range(tokens);
    // A question may open with the numbers that name a variant of the asked
    // quantity: "10-90 % rise time of ...", "10 90 rise time", "2% settling
    // time for ...", "-3 dB bandwidth of ...".
    if (from < tokens.size() && tokens[from].kind == TokenKind::number) {
        std::size_t k = from + 1;
        if (k + 1 < tokens.size() && tokens[k].text == "-" && tokens[k + 1].kind == TokenKind::number)
            k += 2;
        else if (k < tokens.size() && tokens[k].kind == TokenKind::number && tokens[k].text[0] != '-')
            ++k;  // "10 90 rise time"
        if (k < tokens.size() && level_word(tokens[k])) ++k;
        if (k > from + 1 || (k < tokens.size() && tokens[k].text == "%")) from = k;
    }
    // "Could someone tell me the damping ratio?", "can you please tell us
    // the peak time": a polite request to be told opens the asked words.
    {
        const std::size_t range_end = to;
        const auto word_at = [&tokens, range_end](std::size_t j, std::initializer_list<std::string_view> words) {
            return j < range_end && std::find(words.begin(), words.end(), tokens[j].lower) != words.end();
        };
        std::size_t k = from;
        if (word_at(k, {"could", "can", "would", "will"}) && word_at(k + 1, {"you", "someone", "somebody", "anyone"})) {
            k += 2;
            if (word_at(k, {"please"})) ++k;
            if (word_at(k, {"tell"}) && word_at(k + 1, {"me", "us"})) from = k + 2;
        }
    }
    if (from >= tokens.size() || tokens[from].kind != TokenKind::word || is_statement_opener(tokens[from].lower))
        return {};
    return asked_phrase(tokens, from, to).head;
}

std::vector<std::string> yes_no_words(std::span<const Token> tokens) {
    QuestionFacts* facts = question_facts(tokens);
    if (!facts) return worked_out_yes_no_words(tokens);
    if (!facts->yes_no_words) facts->yes_no_words = worked_out_yes_no_words(tokens);
    return *facts->yes_no_words;
}

std::vector<std::string> worked_out_yes_no_words(std::span<const Token> tokens) {
    std::vector<std::string> out;
    // The question, or its last segment ("s^3 + 6s^2 + 11s + 6 = 0: is it
    // stable?"), opens with "is", "are", "does", "do" or "can".
    std::size_t from = 0;
    if (tokens.empty() || tokens[0].kind != TokenKind::word || !is_yes_no_opener(tokens[0].lower)) {
        const auto [start, end] = request_span(tokens);
        if (request_word_at(tokens, start)) return out;
        // A closing choice of verdicts asks as "is it stable, marginal or
        // unstable?" does.
        if (const std::optional<std::size_t> choices = verdict_choices(tokens)) {
            for (std::size_t k = *choices; k < tokens.size() && !is_sentence_end(tokens[k]); ++k) {
                if (tokens[k].kind != TokenKind::word) continue;
                std::string w = normalize_word(compared_form(tokens[k]));
                if (!is_stop_word(w) && !is_list_noun(w) && char_count(w) >= 3) out.push_back(std::move(w));
            }
            return out;
        }
        from = asked_range(tokens).first;
        if (from == 0 || from >= tokens.size() || tokens[from].kind != TokenKind::word ||
            !is_yes_no_opener(tokens[from].lower)) {
            // The values first and the question in the closing clause after
            // a comma: "With A = ..., B = ... and K = [3 2], is the closed
            // loop stable?". Only a question that ends with "?".
            if (tokens.empty() || tokens.back().text != "?") return out;
            std::size_t comma = tokens.size() - 1;
            while (comma > 0 && tokens[comma - 1].text != "," && !is_sentence_end(tokens[comma - 1])) --comma;
            if (comma == 0 || tokens[comma - 1].text != "," || comma >= tokens.size() ||
                tokens[comma].kind != TokenKind::word || !is_yes_no_opener(tokens[comma].lower))
                return out;
            from = comma;
        }
    }
    for (std::size_t k = from + 1; k < tokens.size() && !is_sentence_end(tokens[k]); ++k) {
        if (tokens[k].kind != TokenKind::word) continue;
        std::string w = normalize_word(compared_form(tokens[k]));
        if (!is_stop_word(w) && !is_list_noun(w) && char_count(w) >= 3) out.push_back(std::move(w));
    }
    return out;
}

namespace {

// An opposite of a verdict said of the system ("is 1/(s^2 - 4) unstable?",
// "is the pair uncontrollable?") asks the verdict; one after a determiner
// describes a thing ("the unstable plant", "the uncontrollable mode") and
// asks nothing.
bool opposite_said_of_system(std::span<const Token> tokens, std::string_view word) {
    if (word.size() <= 4 || !word.starts_with("un")) return false;
    static constexpr std::array<std::string_view, 10> kDeterminers = {"the", "a",     "an",  "this", "that",
                                                                      "its", "their", "our", "my",   "any"};
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].kind == TokenKind::word && normalize_word(compared_form(tokens[k])) == word &&
            (k == 0 || !among(tokens[k - 1].lower, kDeterminers)))
            return true;
    return false;
}

bool is_stabilise_verb(std::string_view word) { return word.starts_with("stabilis") || word.starts_with("stabiliz"); }

}  // namespace

std::optional<std::string> yes_no_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    const std::vector<std::string> words = yes_no_words(tokens);
    // A choice of verdicts asks a verdict or a class, never a number
    // ("underdamped" is no damped frequency).
    const bool choices = verdict_choices(tokens).has_value();
    const auto verdict = [&](const OutputSpec& out) { return !choices || out.kind == "boolean" || out.kind == "text"; };
    // A verdict is asked by its verb too ("does the PID stabilise the
    // plant?" asks whether the loop is stable), and by its opposite said of
    // the system, whose answer is the same verdict.
    const auto verdict_named = [&](std::string_view word, const OutputSpec& out) {
        if (out.kind != "boolean") return false;
        if (is_stabilise_verb(word)) return names_symbol("stable", out.symbol);
        return opposite_said_of_system(tokens, word) && names_symbol(word.substr(2), out.symbol);
    };
    // "Does the pair pass the controllability rank test?", "does it meet
    // the criterion?": passing or failing is the one verdict of the test,
    // whatever the test's other words name.
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) {
            return w.starts_with("pass") || w.starts_with("fail") || w.starts_with("satisf");
        }))
        if (const OutputSpec* verdict_out =
                only_output(procedure.outputs, [](const OutputSpec& out) { return out.kind == "boolean"; }))
            return verdict_out->symbol;
    // A yes or no is answered by a verdict its words name before any other
    // result they name ("is it observable according to the observability
    // Gramian?" asks whether it is observable, not the Gramian).
    const auto named_by = [&](const auto& fits) -> std::optional<std::string> {
        for (auto w = words.rbegin(); w != words.rend(); ++w) {
            const OutputSpec* named = nullptr;
            std::size_t count = 0;
            for (const OutputSpec& out : procedure.outputs)
                if (fits(out) && (names_symbol(*w, out.symbol) || verdict_named(*w, out)) && count++ == 0) named = &out;
            if (count == 0)
                for (const OutputSpec& out : procedure.outputs)
                    if (fits(out) && meaning_names(out, *w) && count++ == 0) named = &out;
            if (count == 1) return named->symbol;
        }
        return std::nullopt;
    };
    if (auto verdict_out = named_by([](const OutputSpec& out) { return out.kind == "boolean"; })) return verdict_out;
    // Then by the one class whose meaning lists the word among its values,
    // before a number whose meaning holds the same word ("is it
    // underdamped?" asks the damping class, not the damped frequency that is
    // 0 unless underdamped).
    for (auto w = words.rbegin(); w != words.rend(); ++w)
        if (const OutputSpec* listed = only_output(procedure.outputs, [&](const OutputSpec& out) {
                return out.kind == "text" && output_words(out)->contains(std::string_view(*w));
            }))
            return listed->symbol;
    return named_by(verdict);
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

std::optional<std::string_view> range_end_of(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kEnds = {{
        {"lower", "lower"},
        {"minimum", "lower"},
        {"min", "lower"},
        {"smallest", "lower"},
        {"least", "lower"},
        {"lowest", "lower"},
        {"upper", "upper"},
        {"maximum", "upper"},
        {"max", "upper"},
        {"largest", "upper"},
        {"highest", "upper"},
        {"greatest", "upper"},
        {"biggest", "upper"},
        {"critical", "upper"},
    }};
    for (const auto& [w, end] : kEnds)
        if (w == word) return end;
    return std::nullopt;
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

namespace {

std::optional<std::string> asked_output_of(const ProcedureSpec& procedure, std::span<const Token> tokens);

// The output that differs from the chosen one only by words the question
// says, where the chosen one's own differing words are not said: "gain
// margin in dB" asks the output "gain margin in dB", not "gain margin
// (ratio)". Only one such output qualifies.
namespace {

bool formula_letter(std::string_view w) {
    return char_count(w) == 1 && std::isalpha(static_cast<unsigned char>(w.front()));
}

}  // namespace

std::optional<std::string> qualified_output(const ProcedureSpec& procedure, std::span<const Token> tokens,
                                            const std::string& chosen) {
    const auto at = std::find_if(procedure.outputs.begin(), procedure.outputs.end(),
                                 [&](const OutputSpec& o) { return o.symbol == chosen; });
    if (at == procedure.outputs.end()) return std::nullopt;
    // The question's words depend on it alone: worked out once per
    // question when these are its tokens.
    const auto work_out_said = [&] {
        WordSet said;
        for (const Token& t : tokens)
            if (t.kind == TokenKind::word)
                for (const std::string& piece : hyphen_pieces(t.lower)) {
                    said.insert(normalize_word(piece));
                    // A level spelled out is the unit meanings write "dB"
                    // ("gain margin in decibels").
                    if (piece == "decibel" || piece == "decibels") said.insert("db");
                }
        return said;
    };
    WordSet own_said;
    QuestionFacts* facts = question_facts(tokens);
    if (facts && !facts->said_words) facts->said_words = work_out_said();
    if (!facts) own_said = work_out_said();
    const WordSet& said = facts ? *facts->said_words : own_said;
    const auto mine_words = output_words(*at);
    const WordSet& mine = *mine_words;
    const std::string* found = nullptr;
    std::size_t count = 0;
    for (const OutputSpec& other : procedure.outputs) {
        if (&other == &*at) continue;
        const auto their_words = output_words(other);
        const WordSet& theirs = *their_words;
        std::size_t shared = 0, extra = 0;
        bool all_said = true;
        for (const std::string& w : theirs) {
            if (mine.contains(std::string_view(w))) {
                ++shared;
                continue;
            }
            // A lone letter is a letter of a formula ("K - y(t)"), no word
            // that qualifies a result; a digit is ("2 % settling time").
            if (formula_letter(w)) continue;
            if (w == normalize_word(lower_case(other.symbol))) continue;
            ++extra;
            all_said = all_said && said.contains(std::string_view(w));
        }
        const bool mine_unsaid = std::none_of(mine.begin(), mine.end(), [&](const std::string& w) {
            return !theirs.contains(std::string_view(w)) && w != normalize_word(lower_case(at->symbol)) &&
                   said.contains(std::string_view(w));
        });
        if (shared >= 2 && extra > 0 && all_said && mine_unsaid && count++ == 0) found = &other.symbol;
    }
    if (count == 1) return *found;
    // The same quantity in the unit the question says, where the output's
    // symbol is the chosen one's with that unit after "_" ("magnitude in dB"
    // asks magnitude_db when the magnitude's own meaning is a formula).
    count = 0;
    for (const OutputSpec& other : procedure.outputs) {
        if (!other.symbol.starts_with(chosen + "_")) continue;
        const std::string unit = normalize_word(lower_case(other.symbol.substr(chosen.size() + 1)));
        if (!unit.empty() && said.contains(std::string_view(unit)) && count++ == 0) found = &other.symbol;
    }
    if (count == 1) return *found;
    return std::nullopt;
}

// A result in another unit or form of a plain one, written as the plain
// symbol with that word after "_" ("hinf_db" of "hinf"), is asked only
// where the question says that word ("in dB", "in decibels") or the symbol
// itself: "how big is the peak gain" asks the plain H-infinity norm, not
// the one in dB.
std::string plain_unless_said(const ProcedureSpec& procedure, std::span<const Token> tokens,
                              const std::string& chosen) {
    const std::size_t cut = chosen.rfind('_');
    if (cut == std::string::npos || cut == 0) return chosen;
    const std::string plain = chosen.substr(0, cut);
    if (std::none_of(procedure.outputs.begin(), procedure.outputs.end(),
                     [&](const OutputSpec& o) { return o.symbol == plain; }))
        return chosen;
    const std::string form = normalize_word(lower_case(chosen.substr(cut + 1)));
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::word) continue;
        if (names_symbol(normalize_word(t.lower), chosen)) return chosen;
        for (const std::string& piece : hyphen_pieces(t.lower))
            for (std::string_view part : split_text(piece, '_'))
                if (normalize_word(part) == form || ((part == "decibel" || part == "decibels") && form == "db"))
                    return chosen;
    }
    return plain;
}

// "...: stable, marginally stable or unstable?": a last segment (after
// ":" or a sentence mark) that lists alternatives with "or" asks the one
// output whose meaning lists them, each of its words a word of that
// meaning.
std::optional<std::string> listed_alternatives(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    std::size_t to = tokens.size();
    while (to > 0 && is_sentence_end(tokens[to - 1])) --to;
    std::size_t from = to;
    while (from > 0 && !is_sentence_end(tokens[from - 1]) && tokens[from - 1].text != ":") --from;
    // Without an "or" the sentence lists no alternatives: its words are
    // gathered only when it has one.
    const bool alternatives = std::any_of(tokens.begin() + from, tokens.begin() + to,
                                          [](const Token& t) { return t.kind == TokenKind::word && t.lower == "or"; });
    if (!alternatives) return std::nullopt;
    WordSet words;
    for (std::size_t k = from; k < to; ++k) {
        if (tokens[k].kind != TokenKind::word) continue;
        std::string w = normalize_word(compared_form(tokens[k]));
        if (!is_stop_word(w) && char_count(w) >= 3) words.insert(std::move(w));
    }
    if (words.size() < 2) return std::nullopt;
    const std::string* found = nullptr;
    std::size_t count = 0;
    for (const OutputSpec& out : procedure.outputs) {
        const auto meaning = text_tokens(out.meaning);
        if (std::none_of(meaning->begin(), meaning->end(), [](const Token& t) { return t.lower == "or"; })) continue;
        const auto meaning_words = text_words(out.meaning);
        const WordSet listed(meaning_words->begin(), meaning_words->end());
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return listed.contains(w); }) &&
            count++ == 0)
            found = &out.symbol;
    }
    if (count == 1) return *found;
    return std::nullopt;
}

}  // namespace

namespace {

// Whether one of the words names an output of the procedure, by its
// meaning or a piece of its symbol.
bool names_an_output(const ProcedureSpec& procedure, std::span<const std::string> words, bool by_own_word = false) {
    for (const std::string& w : words) {
        const std::string word = normalize_word(w);
        std::size_t cursor = 0;
        if (output_for_word(procedure.outputs, word, cursor)) return true;
        if (!by_own_word) continue;
        // In closing words, a word of one output's meaning alone names it
        // too ("numerator" of "numerator coefficients", beside "denominator
        // coefficients").
        const auto holders =
            std::count_if(procedure.outputs.begin(), procedure.outputs.end(),
                          [&](const OutputSpec& o) { return output_words(o)->contains(std::string_view(word)); });
        if (holders == 1 && !is_stop_word(word)) return true;
    }
    return false;
}

// A question typed without "?" that ends in a few words after its last
// comma, one of which names an output: those words ask ("tustin of 1/(s+3)
// with T 0.05, numerator"). With "?" the asked range already ends there.
std::optional<std::string> unmarked_tail_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    std::size_t last = tokens.size();
    while (last > 0 && is_sentence_end(tokens[last - 1])) {
        if (tokens[last - 1].text == "?") return std::nullopt;
        --last;
    }
    std::size_t comma = last;
    while (comma > 0 && tokens[comma - 1].kind == TokenKind::word) --comma;
    if (comma == 0 || comma == last || last - comma > 3 || tokens[comma - 1].text != ",") return std::nullopt;
    const std::span<const Token> tail = tokens.subspan(comma, last - comma);
    std::vector<std::string> words;
    for (const Token& t : tail) words.push_back(compared_form(t));
    if (!names_an_output(procedure, words, true)) return std::nullopt;
    return asked_output_of(procedure, tail);
}

// "Bode magnitude and phase of G at w = 5, phase", "gain margin and phase
// margin of G, phase margin": opening words that join several results with
// "and" ask them together, and closing words that name one of them choose
// it. The opening words are the run of words the asked range starts with;
// an output they do not name is no such choice.
bool opening_joins_output(const ProcedureSpec& procedure, std::span<const Token> tokens, const std::string& symbol) {
    const auto out = std::find_if(procedure.outputs.begin(), procedure.outputs.end(),
                                  [&](const OutputSpec& o) { return o.symbol == symbol; });
    if (out == procedure.outputs.end()) return false;
    auto [from, to] = asked_range(tokens);
    bool joined = false, names_it = false;
    std::size_t named = 0;
    for (std::size_t k = from; k < to && tokens[k].kind == TokenKind::word; ++k) {
        const std::string word = normalize_word(compared_form(tokens[k]));
        if (word == "and") joined = true;
        if (is_stop_word(word)) continue;
        names_it |= meaning_names(*out, word) || symbol_piece_names(*out, word);
        std::size_t cursor = 0;
        while (output_for_word(procedure.outputs, word, cursor)) ++named;
    }
    return joined && names_it && named >= 2;
}

// "|z| of the mapped pole?", "What is |z|?": a symbol between bars in the
// asked part is its modulus, the one output whose meaning writes it
// "abs(z)" or "|z|". Nothing when no output or several write it.
std::optional<std::string> modulus_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    const auto [from, to] = asked_range(tokens);
    for (std::size_t k = from; k + 2 < to; ++k) {
        if (!bars_around_word(tokens, k)) continue;
        const OutputSpec* found = only_output(procedure.outputs, [&](const OutputSpec& out) {
            return meaning_writes_modulus(out.meaning, tokens[k + 1].lower);
        });
        if (found) return found->symbol;
    }
    return std::nullopt;
}

// "K = ?", "and K?": the letter K asked alone is the gain, written K, of a
// capability whose one result named "gain" has no symbol of its own (a
// Kalman gain, the gain k of a zero-pole-gain form). Only when no input or
// other output of the capability is written K: there K names that one.
std::optional<std::string> gain_letter_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    const OutputSpec* gain = only_output(procedure.outputs, [](const OutputSpec& o) { return o.symbol == "gain"; });
    if (!gain || names_an_output_symbol(procedure, "k") ||
        std::any_of(procedure.inputs.begin(), procedure.inputs.end(),
                    [](const InputSpec& in) { return names_symbol("k", in.symbol); }))
        return std::nullopt;
    const std::vector<std::string> words = asked_words(tokens);
    if (words.size() != 1 || normalize_word(words[0]) != "k") return std::nullopt;
    return gain->symbol;
}

// "How lightly damped is it, zeta?": one word after the last comma that is
// an output's own symbol names the asked result, whatever the words before
// it asked in other terms. So does one word right after the last value of a
// terse question ("jury z^2 - z + 0.3 stable?", "G = 1/(s+1)^2 poles?"),
// unless it is that value's unit.
std::optional<std::string> closing_symbol_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    std::size_t last = tokens.size();
    while (last > 0 && (is_sentence_end(tokens[last - 1]) || tokens[last - 1].text == "?")) --last;
    if (last < 2 || tokens[last - 1].kind != TokenKind::word) return std::nullopt;
    const Token& before = tokens[last - 2];
    const bool after_value = (before.kind == TokenKind::number && !stated_unit_after(tokens, last - 2)) ||
                             before.kind == TokenKind::list || before.text == ")" || before.text == "]";
    if (before.text != "," && !(after_value && char_count(tokens[last - 1].lower) >= 2)) return std::nullopt;
    const OutputSpec* named = only_output_named_by(procedure, normalize_word(tokens[last - 1].lower));
    if (!named) return std::nullopt;
    // The last of a list of the results' own symbols ("Kp, Ki?", "find Ki,
    // Kd"): they are asked in the order written, and the first leads.
    for (std::size_t k = last - 1; k >= 2 && tokens[k - 1].text == "," && tokens[k - 2].kind == TokenKind::word;
         k -= 2) {
        const OutputSpec* earlier = only_output_named_by(procedure, normalize_word(tokens[k - 2].lower));
        if (!earlier || earlier == named) break;
        named = earlier;
    }
    return named->symbol;
}

}  // namespace

namespace {

// "coefficient of e[k-1]?": a result's meaning written out in full in the
// question, with the index, number or symbol that tells it from its
// siblings ("coefficient of e[k]", "coefficient of e[k-2]"), names that
// result. Blanks inside the written index do not count; a meaning of words
// alone is left to the asked words.
std::optional<std::string> quoted_meaning_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    // Two tokens' lower case alike once blanks are left out, compared in
    // place.
    const auto same_compact = [](const Token& a, const Token& b) {
        std::size_t i = 0, j = 0;
        const std::string_view x = a.lower, y = b.lower;
        while (true) {
            while (i < x.size() && x[i] == ' ') ++i;
            while (j < y.size() && y[j] == ' ') ++j;
            if (i == x.size() || j == y.size()) return i == x.size() && j == y.size();
            if (x[i++] != y[j++]) return false;
        }
    };
    const OutputSpec* found = nullptr;
    for (const OutputSpec& out : procedure.outputs) {
        const auto meaning = text_tokens(out.meaning);
        const std::vector<Token>& m = *meaning;
        if (m.size() < 3 || std::all_of(m.begin(), m.end(), [](const Token& t) { return t.kind == TokenKind::word; }))
            continue;
        bool quoted = false;
        for (std::size_t k = 0; !quoted && k + m.size() <= tokens.size(); ++k) {
            std::size_t j = 0;
            while (j < m.size() && same_compact(tokens[k + j], m[j])) ++j;
            quoted = j == m.size();
        }
        if (!quoted) continue;
        if (found) return std::nullopt;
        found = &out;
    }
    if (found) return found->symbol;
    // A result's formula written after a word of its meaning before the
    // formula ("pole 1/(alpha T)?" of "pole corner 1/(alpha T) (rad/s)"):
    // the formula's letters are no results asked. A unit in parentheses
    // that closes the meaning is no part of the formula.
    for (const OutputSpec& out : procedure.outputs) {
        const auto meaning = text_tokens(out.meaning);
        const std::vector<Token>& m = *meaning;
        std::size_t f = 0;
        while (f < m.size() && m[f].kind == TokenKind::word) ++f;
        if (f == 0 || f == m.size()) continue;
        std::size_t e = m.size();
        if (m.back().text == ")")
            for (std::size_t j = e - 1; j > f; --j)
                if (m[j].text == "(") {
                    if (m[j].space_before) e = j;
                    break;
                }
        if (e - f < 3) continue;
        bool written = false;
        for (std::size_t k = 1; !written && k + (e - f) <= tokens.size(); ++k) {
            if (tokens[k - 1].kind != TokenKind::word) continue;
            std::size_t j = 0;
            while (f + j < e && same_compact(tokens[k + j], m[f + j])) ++j;
            if (f + j != e) continue;
            const std::string before = normalize_word(tokens[k - 1].lower);
            written = std::any_of(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(f),
                                  [&](const Token& t) { return normalize_word(t.lower) == before; });
        }
        if (!written) continue;
        if (found) return std::nullopt;
        found = &out;
    }
    if (found) return found->symbol;
    if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == TokenKind::list; }))
        return std::nullopt;
    // The indexed signal alone in the asked sentence ("what multiplies
    // e[k-2]?", "the weight of e[k]"), not given a value there, names the
    // one result whose meaning holds it.
    const auto [from, to] = request_span(tokens);
    for (const OutputSpec& out : procedure.outputs) {
        const auto meaning = text_tokens(out.meaning);
        const std::vector<Token>& m = *meaning;
        for (std::size_t i = 1; i < m.size(); ++i) {
            if (m[i].kind != TokenKind::list || m[i - 1].kind != TokenKind::word) continue;
            for (std::size_t k = from + 1; k < to && k < tokens.size(); ++k)
                if (same_compact(tokens[k], m[i]) && same_compact(tokens[k - 1], m[i - 1]) && !tokens[k].space_before &&
                    (k + 1 >= tokens.size() || tokens[k + 1].text != "=")) {
                    if (found && found != &out) return std::nullopt;
                    found = &out;
                }
        }
    }
    if (!found) return std::nullopt;
    return found->symbol;
}

}  // namespace

namespace {

// "Where does the resonant peak sit?", "where is the phase maximum?",
// "where's the peak of the sensitivity?": a peak or a maximum asked with "where" that opens
// its sentence (or the segment after a colon or a comma) asks its place on
// the frequency axis, the one frequency result whose meaning shares with
// another result the word the question names it by ("peak", "maximum",
// "resonant"). Other places asked with "where" ("where does the phase
// margin occur" is at the gain crossover, not at the phase one) are left to
// the asked words, and a "where" inside a sentence brings in a symbol's
// meaning ("where K is the gain") and asks nothing.
std::optional<std::string> where_frequency_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    std::size_t where = tokens.size();
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        if (w != "where" && w != "where's" && w != "wheres") continue;
        if (k > 0 && !is_sentence_end(tokens[k - 1]) && tokens[k - 1].text != ":" && tokens[k - 1].text != ",")
            continue;
        const std::string_view next = tokens[k + 1].lower;
        if (w == "where" && next != "is" && next != "does" && next != "do" && next != "will" && next != "would" &&
            next != "'s" && next != "are" && next != "did")
            continue;
        where = k;
    }
    if (where == tokens.size()) return std::nullopt;
    WordSet asked;
    for (std::size_t k = where + 1; k < tokens.size() && !is_sentence_end(tokens[k]); ++k)
        if (tokens[k].kind == TokenKind::word) asked.insert(normalize_word(tokens[k].lower));
    const OutputSpec* found = nullptr;
    for (const OutputSpec& f : procedure.outputs) {
        if (f.kind != "angular_frequency") continue;
        const auto f_words = text_words(f.meaning);
        const bool shared = std::any_of(f_words->begin(), f_words->end(), [&](const std::string& w) {
            if ((w != "peak" && w != "maximum" && w != "resonant") || !asked.contains(std::string_view(w)))
                return false;
            return std::any_of(procedure.outputs.begin(), procedure.outputs.end(), [&](const OutputSpec& o) {
                return &o != &f && o.kind != "angular_frequency" && output_words(o)->contains(std::string_view(w));
            });
        });
        if (!shared) continue;
        if (found) return std::nullopt;
        found = &f;
    }
    if (!found) return std::nullopt;
    return found->symbol;
}

}  // namespace

namespace {

// "What is a in the result b/(z - a)?", "find a?": a one-letter word the
// sentence otherwise reads as an article is a symbol where no noun can
// follow it (before "in", "of", "=", "?", "and" or a comma, after "is",
// "are", a ":" or a verb of asking): the output written with that very
// letter ("find a and b" leads with a).
std::optional<std::string> letter_word_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (std::none_of(procedure.outputs.begin(), procedure.outputs.end(),
                     [](const OutputSpec& out) { return out.symbol.size() == 1 && is_stop_word(out.symbol); }))
        return std::nullopt;
    for (std::size_t k = 1; k + 1 < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind != TokenKind::word || char_count(t.text) != 1 || !is_stop_word(t.lower)) continue;
        const std::string_view before = tokens[k - 1].lower;
        const std::string& after = tokens[k + 1].text;
        if (before != "is" && before != "are" && before != "find" && before != "compute" && before != "give" &&
            before != ":")
            continue;
        if (after != "in" && after != "of" && after != "=" && after != "?" && after != "," && after != "and") continue;
        const OutputSpec* named =
            only_output(procedure.outputs, [&](const OutputSpec& out) { return out.symbol == t.text; });
        if (named) return named->symbol;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The question speaks of the start of a response: "start", "begin",
// "initially", "at first", or t = 0 written ("t = 0", "t = 0+").
bool speaks_of_start(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 9> kStart = {"start",     "starts", "started",   "begin",  "begins",
                                                               "beginning", "outset", "initially", "initial"};
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (among(tokens[k].lower, kStart)) return true;
        if (tokens[k].lower == "first" && k > 0 && tokens[k - 1].lower == "at") return true;
        if (tokens[k].lower == "t" && k + 2 < tokens.size() && tokens[k + 1].text == "=" &&
            tokens[k + 2].kind == TokenKind::number && tokens[k + 2].value == 0.0)
            return true;
    }
    return false;
}

// "What damped frequency should the poles have?": a frequency written as
// omega with a subscript is said by the subscript's word (omega_d the damped
// frequency, omega_n the natural one), which names the one output of that
// symbol even where its meaning says it otherwise ("imaginary part of the
// poles"). "Damped natural frequency" is the damped one, and "undamped" is
// no "damped". Outputs whose meaning holds the word are left to the asked
// words.
std::optional<std::string> subscript_word_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    const std::vector<std::string> words = asked_words(tokens);
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        if (normalize_word(words[k + 1]) != "frequency") continue;
        const std::string_view said = words[k];
        std::string_view symbol;
        if (said == "damped" || (said == "natural" && k > 0 && words[k - 1] == "damped"))
            symbol = "wd";
        else if (said == "natural")
            symbol = "wn";
        else
            continue;
        // "Damped natural frequency" holds the natural one's words too: the
        // asked words lead to the damped output only when its meaning says
        // "natural" as well ("damped frequency" alone ties with "natural
        // frequency").
        const bool damped_natural = said == "natural";
        const std::string_view word = damped_natural ? "natural" : (symbol == "wd" ? "damped" : "natural");
        const OutputSpec* found =
            only_output(procedure.outputs, [&](const OutputSpec& out) { return symbol_key(out.symbol) == symbol; });
        if (!found || output_words(*found)->contains(word)) return std::nullopt;
        return found->symbol;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_asked_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (auto subscript = subscript_word_output(procedure, tokens)) return subscript;
    if (auto quoted = quoted_meaning_output(procedure, tokens)) return quoted;
    if (auto letter = letter_word_output(procedure, tokens)) return letter;
    if (auto place = where_frequency_output(procedure, tokens)) return place;
    // A choice of verdicts asks the verdict its words name, or nothing.
    if (verdict_choices(tokens)) return yes_no_output(procedure, tokens);
    std::optional<std::string> chosen = asked_output_of(procedure, tokens);
    // The closing words ask where the opening ones name no output of their
    // own (the capability's name, "tustin", leads to its primary output).
    if (auto tail = unmarked_tail_output(procedure, tokens);
        tail && (!names_an_output(procedure, asked_words(tokens)) ||
                 (tail != chosen && opening_joins_output(procedure, tokens, *tail))))
        chosen = tail;
    if (!chosen) chosen = modulus_output(procedure, tokens);
    if (!chosen) chosen = gain_letter_output(procedure, tokens);
    if (auto closing = closing_symbol_output(procedure, tokens)) chosen = closing;
    if (!chosen) return chosen;
    if (auto qualified = qualified_output(procedure, tokens, *chosen)) return qualified;
    return plain_unless_said(procedure, tokens, *chosen);
}

// A count ("number of points") is no headline when the capability gives
// the things it counts too: "where does the locus break away" asks the
// points, not how many there are.
std::string headline_output(const ProcedureSpec& procedure) {
    const auto at = std::find_if(procedure.outputs.begin(), procedure.outputs.end(),
                                 [&](const OutputSpec& o) { return o.symbol == procedure.primary; });
    if (at == procedure.outputs.end()) return procedure.primary;
    const auto tokens = text_tokens(at->meaning);
    if (tokens->size() >= 3 && (*tokens)[0].lower == "number" && (*tokens)[1].lower == "of" &&
        (*tokens)[2].kind == TokenKind::word) {
        const std::string counted = normalize_word((*tokens)[2].lower);
        const OutputSpec* found = nullptr;
        std::size_t count = 0;
        // The output that is those things: its meaning names them before
        // any connector or comma ("breakaway/break-in points, ascending",
        // not "gain K at each point").
        for (const OutputSpec& out : procedure.outputs) {
            if (&out == &*at) continue;
            const auto theirs = text_tokens(out.meaning);
            std::string last;
            for (const Token& t : *theirs) {
                if (t.text == "," || is_connector_word(t.lower)) break;
                if (t.kind == TokenKind::word) last = normalize_word(t.lower);
            }
            if (last == counted && count++ == 0) found = &out;
        }
        if (count == 1) return found->symbol;
    }
    return procedure.primary;
}

// "Jury test for ...", "check the Routh criterion of ...": a question that
// asks a test or a check of a capability by its name asks its verdict, the
// one true-or-false result the capability gives.
std::optional<std::string> asked_test_verdict(const ProcedureSpec& procedure, std::span<const std::string> terms) {
    const bool test = std::any_of(terms.begin(), terms.end(), [](const std::string& t) {
        return t == "test" || t == "tests" || t == "check" || t == "checks";
    });
    if (!test) return std::nullopt;
    const OutputSpec* verdict = nullptr;
    std::size_t count = 0;
    for (const OutputSpec& out : procedure.outputs)
        if (out.kind == "boolean" && count++ == 0) verdict = &out;
    if (count != 1) return std::nullopt;
    return verdict->symbol;
}

namespace {

// The end of a range asked in other words than the outputs' own "lower
// end" and "upper end": "lower bound", "minimum", "smallest" K ask the
// lower end, "upper limit", "max", "largest" the upper one. Only one end may
// be said, and only one output may hold its word beside "end".
std::optional<std::string> range_end_output(const ProcedureSpec& procedure, std::span<const std::string> terms) {
    std::optional<std::string_view> said;
    for (const std::string& t : terms)
        if (const auto end = range_end_of(t)) {
            if (said && *said != *end) return std::nullopt;
            said = end;
        }
    if (!said) return std::nullopt;
    const OutputSpec* found = only_output(procedure.outputs, [&](const OutputSpec& out) {
        const auto words = text_words(out.meaning);
        return std::find(words->begin(), words->end(), *said) != words->end() &&
               std::find(words->begin(), words->end(), "end") != words->end();
    });
    if (!found) return std::nullopt;
    return found->symbol;
}

// "Where does that pole land on the real axis of the z-plane?": a place
// asked on an axis asks the coordinate along it, the one result that is the
// real (or imaginary) part of the thing placed. Other results that merely
// speak of an axis ("real-axis intercept", "how far from the real axis")
// are left to the asked words.
std::optional<std::string> axis_coordinate_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.lower == "where"; }))
        return std::nullopt;
    std::optional<std::string_view> axis;
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string_view side = tokens[k].lower;
        if ((side != "real" && side != "imaginary") || tokens[k + 1].lower != "axis") continue;
        std::size_t before = k;
        if (before > 0 && tokens[before - 1].lower == "the") --before;
        if (before == 0) continue;
        const std::string_view place = tokens[before - 1].lower;
        if (place != "on" && place != "onto" && place != "along") continue;
        if (axis && *axis != side) return std::nullopt;
        axis = side;
    }
    if (!axis) return std::nullopt;
    const OutputSpec* found = only_output(procedure.outputs, [&](const OutputSpec& out) {
        const auto words = text_tokens(out.meaning);
        return words->size() >= 3 && (*words)[0].lower == *axis && (*words)[1].lower == "part" &&
               (*words)[2].lower == "of";
    });
    if (!found) return std::nullopt;
    return found->symbol;
}

// "How far from the real axis should the poles be?", "their distance from
// the imaginary axis": a distance from an axis is the coordinate across it,
// the one result that is the imaginary part (from the real axis) or the
// real part (from the imaginary axis) of the thing placed.
std::optional<std::string> axis_distance_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    std::optional<std::string_view> across;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        if (w != "far" && w != "distance" && w != "away") continue;
        std::size_t j = k + 1;
        if (j < tokens.size() && tokens[j].lower != "from") continue;
        ++j;
        if (j < tokens.size() && tokens[j].lower == "the") ++j;
        if (j + 1 >= tokens.size() || tokens[j + 1].lower != "axis") continue;
        const std::string_view side = tokens[j].lower;
        if (side != "real" && side != "imaginary") continue;
        const std::string_view part = side == "real" ? "imaginary" : "real";
        if (across && *across != part) return std::nullopt;
        across = part;
    }
    if (!across) return std::nullopt;
    const OutputSpec* found = only_output(procedure.outputs, [&](const OutputSpec& out) {
        const auto words = text_tokens(out.meaning);
        return words->size() >= 2 && (*words)[0].lower == *across && (*words)[1].lower == "part";
    });
    if (!found) return std::nullopt;
    return found->symbol;
}

}  // namespace

// "The z-plane location of the pole", "the position of the mapped pole": a
// point's place asked whole is its coordinates, which its real part leads,
// where one result is the real part and one the imaginary part of it.
std::optional<std::string> location_output(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    const std::vector<std::string> words = asked_words(tokens);
    if (std::none_of(words.begin(), words.end(),
                     [](const std::string& w) { return w == "location" || w == "position"; }))
        return std::nullopt;
    const auto part = [](const OutputSpec& out, std::string_view side) {
        const auto words = text_tokens(out.meaning);
        return words->size() >= 3 && (*words)[0].lower == side && (*words)[1].lower == "part" &&
               (*words)[2].lower == "of";
    };
    const OutputSpec* real = only_output(procedure.outputs, [&](const OutputSpec& o) { return part(o, "real"); });
    const OutputSpec* imaginary =
        only_output(procedure.outputs, [&](const OutputSpec& o) { return part(o, "imaginary"); });
    if (!real || !imaginary) return std::nullopt;
    return real->symbol;
}

namespace {

std::optional<std::string> asked_output_of(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    if (auto listed = listed_alternatives(procedure, tokens)) return listed;
    if (auto coordinate = axis_coordinate_output(procedure, tokens)) return coordinate;
    if (auto place = location_output(procedure, tokens)) return place;
    if (auto across = axis_distance_output(procedure, tokens)) return across;
    // "Is it stable?": the output the question's words name, the last first.
    if (const std::vector<std::string> yes_no = yes_no_words(tokens); !yes_no.empty() && asked_words(tokens).empty()) {
        if (auto named = yes_no_output(procedure, tokens)) return named;
        // A verdict asked by its verb or by its opposite is answered only
        // by the one result whose words hold that word (a class "stable,
        // marginally stable or unstable"), never by a number the
        // sentence's other words share with a result ("is the closed loop
        // with L(s) = ... unstable?" asks no crossing frequency of a gain
        // range).
        for (auto w = yes_no.rbegin(); w != yes_no.rend(); ++w) {
            if (!is_stabilise_verb(*w) && !opposite_said_of_system(tokens, *w)) continue;
            const OutputSpec* holder = only_output(procedure.outputs, [&](const OutputSpec& out) {
                return output_words(out)->contains(std::string_view(*w));
            });
            if (holder) return holder->symbol;
            return std::nullopt;
        }
    }
    // The asked terms keep stop words ("value"), which some symbols spell.
    // "How steeply does it start?", "the steepness of y(t) just after t =
    // 0": how steep a curve starts asks its initial slope. How steep
    // anything else is ("the roll-off", "the asymptote") asks no slope here.
    const auto work_out_terms = [&] {
        std::vector<std::string> terms;
        for (const std::string& w : asked_words(tokens)) {
            if ((w == "steep" || w == "steeply" || w == "steepness") && speaks_of_start(tokens)) {
                terms.emplace_back("slope");
                continue;
            }
            terms.push_back(normalize_word(w));
            if (w.find('-') == std::string::npos || process_model_word(w)) continue;
            for (const std::string& piece : hyphen_pieces(w))
                if (!piece.empty()) terms.push_back(piece);
        }
        return terms;
    };
    // "How far does the gimbal angle overshoot?", "how far has the
    // temperature risen?": no result is named by "far", so the clause after
    // the auxiliary names the one asked, as it does after "how much does".
    // ("How soon does it peak" asks a time, no peak's size: the clause of
    // a speed is left to the other rules.)
    const auto far_clause_terms = [&]() -> std::optional<std::vector<std::string>> {
        const std::vector<std::string> words = asked_words(tokens);
        if (words.size() != 1 || words[0] != "far") return std::nullopt;
        const auto [from, to] = asked_range(tokens);
        if (from == 0 || from + 1 >= to || tokens[from - 1].lower != "how" || tokens[from].lower != "far" ||
            !is_far_auxiliary(tokens[from + 1].lower))
            return std::nullopt;
        std::vector<std::string> clause;
        for (const std::string& w : asked_phrase(tokens, from + 1, to).head) clause.push_back(normalize_word(w));
        return clause;
    };
    std::vector<std::string> own_terms;
    QuestionFacts* facts = question_facts(tokens);
    if (facts && !facts->asked_output_terms) facts->asked_output_terms = far_clause_terms();
    if (facts && !facts->asked_output_terms) facts->asked_output_terms = work_out_terms();
    if (!facts) own_terms = far_clause_terms().value_or(std::vector<std::string>());
    if (!facts && own_terms.empty()) own_terms = work_out_terms();
    const std::vector<std::string>& terms = facts ? *facts->asked_output_terms : own_terms;
    if (auto end = range_end_output(procedure, terms)) return end;
    // An asked word that is an output's own symbol names it ("find Tp",
    // "what is wn"), the last such word first.
    // A symbol word that another output's meaning holds together with the
    // asked word after it is that meaning's first word ("damping ratio"
    // asks zeta, not the damping class).
    std::vector<SymbolNames> output_symbols;
    if (!terms.empty())
        for (const OutputSpec& out : procedure.outputs) output_symbols.emplace_back(out.symbol);
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        const OutputSpec* named = only_output(procedure.outputs, [&](const OutputSpec& out) {
            return output_symbols[static_cast<std::size_t>(&out - procedure.outputs.data())].named_by(*it);
        });
        if (!named) continue;
        const bool phrase_of_other = it != terms.rbegin() && [&] {
            const std::string& next = *std::prev(it);
            return std::any_of(procedure.outputs.begin(), procedure.outputs.end(), [&](const OutputSpec& out) {
                if (&out == named) return false;
                const auto words = output_words(out);
                return words->contains(std::string_view(*it)) && words->contains(std::string_view(next));
            });
        }();
        if (!phrase_of_other) return named->symbol;
    }
    std::optional<std::string> head;
    if (terms.size() == 1) {
        head = terms[0];
    } else {
        // The last word that names an output ("phase lag" asks the phase),
        // else the last word.
        for (auto it = terms.rbegin(); it != terms.rend() && !head; ++it)
            if (char_count(*it) >= 2) head = *it;
        // "Phase shift" and "phase lag" are the phase: the word after
        // "phase", when no result's meaning holds it, adds nothing a result
        // writes, so the head is the phase.
        std::size_t cursor = 0;
        if (head && (*head == "shift" || *head == "lag") && terms.size() >= 2 && terms.end()[-2] == "phase" &&
            !output_for_word(procedure.outputs, *head, cursor))
            head = "phase";
        // "the denominator polynomial", "numerator coefficients": a word
        // of the form written after the part asked, when no result's
        // meaning holds it, leaves the part as the head.
        cursor = 0;
        if (head && (*head == "polynomial" || *head == "coefficient" || *head == "coefficients") && terms.size() >= 2 &&
            terms.end()[-1] == *head && char_count(terms.end()[-2]) >= 3 &&
            !output_for_word(procedure.outputs, *head, cursor))
            head = terms.end()[-2];
        // "How much does it lag?": the verb after "does" is the phase lag.
        cursor = 0;
        if (head && *head == "lag" && terms.size() >= 2 && terms.end()[-2] == normalize_word("does") &&
            !output_for_word(procedure.outputs, *head, cursor))
            head = "phase";
        // "what does the output read at sample 10?", "what does the meter
        // show?": after "does" the asked noun is the subject, and the last
        // word its verb. A verb that names no result leaves the noun before
        // it as the head.
        cursor = 0;
        const bool auxiliary = !terms.empty() && (terms.front() == normalize_word("does") || terms.front() == "do" ||
                                                  terms.front() == "did");
        if (head && auxiliary && terms.size() >= 3 && *head == terms.back() &&
            !output_for_word(procedure.outputs, *head, cursor) && !names_an_output_symbol(procedure, *head))
            for (auto it = std::next(terms.rbegin()); it != std::prev(terms.rend()); ++it)
                if (!is_stop_word(*it) && char_count(*it) >= 2) {
                    head = *it;
                    break;
                }
    }
    if (!head) return output_of_sentence(procedure, tokens);
    // "the (net) number of clockwise encirclements": a count that no result
    // names by "number" is asked by the things it counts.
    if ((*head == "number" || *head == "count") && [&] {
            std::size_t at = 0;
            return !output_for_word(procedure.outputs, *head, at);
        }()) {
        const auto [start, end] = request_span(tokens);
        const auto [from, to] = asked_range(tokens);
        const AskedPhrase phrase =
            request_word_at(tokens, start) ? asked_phrase(tokens, start + 1, end) : asked_phrase(tokens, from, to);
        if (!phrase.complement.empty()) head = normalize_word(phrase.complement.back());
    }
    const std::string& h = *head;
    // "By how many decibels is the output amplified?", "how many degrees
    // does it lag?": a unit asked alone asks the one result written in it.
    if (terms.size() <= 3) {
        const std::string_view suffix = h == "db" || h.starts_with("decibel")   ? "_db"
                                        : h == "deg" || h.starts_with("degree") ? "_deg"
                                                                                : "";
        if (!suffix.empty())
            if (const OutputSpec* in_unit = only_output(
                    procedure.outputs, [&](const OutputSpec& out) { return lower_case(out.symbol).ends_with(suffix); }))
                return in_unit->symbol;
    }

    // A letter asked alone ("T = ?", "what is t?", "T?") names a result by
    // its symbol, read above; the letter of an input that a result's meaning
    // writes ("output at time t") asks that input, no result.
    const auto letter_asked = [&] {
        for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
            if (tokens[k].kind != TokenKind::word || normalize_word(tokens[k].lower) != h) continue;
            const std::size_t after = k + 2 < tokens.size() && tokens[k + 1].text == "=" ? k + 2 : k + 1;
            if (tokens[after].text == "?") return true;
        }
        return false;
    };
    if (terms.size() == 1 && char_count(h) <= 2 &&
        std::any_of(procedure.outputs.begin(), procedure.outputs.end(),
                    [&](const OutputSpec& out) { return output_words(out)->contains(std::string_view(h)); }) &&
        std::any_of(procedure.inputs.begin(), procedure.inputs.end(),
                    [&](const InputSpec& in) { return names_symbol(h, in.symbol); }) &&
        letter_asked())
        return std::nullopt;

    std::vector<std::size_t> candidates;
    std::size_t cursor = 0;
    while (auto at = output_for_word(procedure.outputs, h, cursor)) candidates.push_back(*at);
    if (candidates.empty())
        for (std::size_t k = 0; k < procedure.outputs.size(); ++k) candidates.push_back(k);

    // Only the candidates' records are read: the others stay empty rather
    // than copy word sets nobody looks at.
    std::vector<OutputWords> records(procedure.outputs.size());
    for (std::size_t k : candidates) {
        records[k].words = *output_words(procedure.outputs[k]);
        records[k].symbol = procedure.outputs[k].symbol;
    }

    const WordSet excluded(terms.begin(), terms.end());
    std::vector<OutputOverlap> ratings;
    cursor = 0;
    while (auto o = output_overlaps(candidates, cursor, records, h, procedure, excluded, terms))
        ratings.push_back(*std::move(o));

    if (ratings.empty()) {
        // No output holds the head word: the procedure's own name may still
        // say it ("what is the Pade approximation" of a procedure so named).
        // The last word of the name's asked phrase, or any content word of
        // the name ("SIMC (Skogestad) PI tuning" asked as "SIMC PI tuning").
        const auto name_phrase = text_phrase(procedure.name);
        const AskedPhrase& phrase = *name_phrase;
        const auto name_words = text_words(procedure.name);
        const std::vector<std::string>& name = *name_words;
        const bool named = (!phrase.head.empty() && normalize_word(phrase.head.back()) == h) ||
                           std::find(name.begin(), name.end(), h) != name.end();
        if (!named || procedure.outputs.empty()) return std::nullopt;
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
    // "The crossover frequency", "where is the crossover": a crossover said
    // without its kind is the gain crossover, where the loop's magnitude is
    // 1; the phase crossover is always called by its kind. A filter's
    // crossover is the corner between its bands, no loop's.
    const auto filter = [&] {
        return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
            return t.lower == "filter" || t.lower == "filters" || t.lower == "crossovers";
        });
    };
    if ((h == "crossover" || (h == "frequency" && std::find(terms.begin(), terms.end(), "crossover") != terms.end())) &&
        std::find(terms.begin(), terms.end(), "phase") == terms.end() && !filter()) {
        const auto kind_of = [&](const OutputOverlap& r) -> std::string {
            for (const OutputSpec& o : procedure.outputs)
                if (o.symbol == r.symbol) {
                    const std::string meaning = lower_case(o.meaning);
                    if (meaning.starts_with("gain-crossover") || meaning.starts_with("gain crossover")) return "gain";
                    if (meaning.starts_with("phase-crossover") || meaning.starts_with("phase crossover"))
                        return "phase";
                }
            return "";
        };
        const OutputOverlap* gain = nullptr;
        bool others = false;
        for (const OutputOverlap& r : ratings) {
            if (r.matches != best) continue;
            const std::string kind = kind_of(r);
            if (kind == "gain" && !gain)
                gain = &r;
            else if (kind != "phase")
                others = true;
        }
        if (gain && !others) return gain->symbol;
    }
    // One quantity given for two bands ("2 % settling time", "5 % settling
    // time") and asked with no band nor any percent said: the 2 % one, the
    // band a settling time takes unless told (as the second-order rules
    // take it).
    const auto percent_said = [&] {
        return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
            return t.text == "%" || t.lower == "percent" || t.lower == "per" || t.lower == "band";
        });
    };
    {
        const OutputOverlap* two = nullptr;
        std::string rest_of_all;
        bool banded = true;
        for (const OutputOverlap& r : ratings) {
            if (r.matches != best) continue;
            const OutputSpec* out = nullptr;
            for (const OutputSpec& o : procedure.outputs)
                if (o.symbol == r.symbol) out = &o;
            const auto meaning = out ? text_tokens(out->meaning) : nullptr;
            if (!meaning || meaning->size() < 3 || (*meaning)[0].kind != TokenKind::number ||
                (*meaning)[1].text != "%") {
                banded = false;
                break;
            }
            std::string rest;
            for (std::size_t k = 2; k < meaning->size(); ++k) rest += (*meaning)[k].lower + " ";
            if (!rest_of_all.empty() && rest != rest_of_all) banded = false;
            rest_of_all = rest;
            if ((*meaning)[0].value == 2.0) two = &r;
        }
        if (banded && two && !percent_said() && leading_numbers(tokens).empty()) return two->symbol;
    }
    // The primary output among those tied: the capability's own answer.
    for (const OutputOverlap& r : ratings)
        if (r.matches == best && r.symbol == procedure.primary) {
            // unless numbers written before the asked words tell another.
            if (leading_numbers(tokens).empty()) return r.symbol;
        }
    // Numbers written before the asked words tell variants apart ("the
    // 10-90 % rise time", "the 2 % settling time"): the output whose symbol
    // pieces or meaning hold them.
    const std::vector<std::string> numbers = leading_numbers(tokens);
    if (!numbers.empty()) {
        const OutputOverlap* numbered = nullptr;
        std::size_t most = 0, with_most = 0;
        for (const OutputOverlap& r : ratings) {
            if (r.matches != best) continue;
            const OutputSpec* out = nullptr;
            for (const OutputSpec& o : procedure.outputs)
                if (o.symbol == r.symbol) out = &o;
            if (!out) continue;
            std::size_t held = 0;
            const std::vector<std::string_view> pieces = split_text(out->symbol, '_');
            const auto meaning_tokens = text_tokens(out->meaning);
            const std::vector<Token>& meaning = *meaning_tokens;
            for (const std::string& number : numbers) {
                const bool in_symbol = std::find(pieces.begin(), pieces.end(), number) != pieces.end();
                const bool in_meaning = std::any_of(meaning.begin(), meaning.end(), [&](const Token& t) {
                    return t.kind == TokenKind::number && remove_char(t.text, '-') == number;
                });
                held += in_symbol || in_meaning;
            }
            if (held > most) {
                most = held;
                with_most = 1;
                numbered = &r;
            } else if (held == most) {
                ++with_most;
            }
        }
        if (most > 0 && with_most == 1) return numbered->symbol;
    }
    // The same quantity in another unit or form ("Mr" and "Mr_db", "hinf"
    // and "hinf_db"): the plain symbol that the others extend.
    for (const OutputOverlap& r : ratings) {
        if (r.matches != best) continue;
        const bool base = std::all_of(ratings.begin(), ratings.end(), [&](const OutputOverlap& o) {
            return o.matches != best || &o == &r || o.symbol.starts_with(r.symbol + "_");
        });
        if (base) return r.symbol;
    }
    return std::nullopt;
}

}  // namespace

}  // namespace kz

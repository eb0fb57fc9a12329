// The capability search: a short search text, perhaps with a word still
// being typed or a typing error, to the ranked JSON list of capabilities.
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "kz/ask.h"
#include "kz/text.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Turns a search text into words, and each kept word into a weighted list of the vocabulary words
// it may stand for. The index entries are scored with these lists, raised when their name or key
// fits the text, then sorted, cut to the limit and written as JSON. The same query serves twice:
// for the scores and, at the end, for choosing each snippet. Hits hold positions into the index's
// entries, so one index is held from the first step to the last.
constexpr std::size_t kSearchCharLimit = 200;
constexpr std::size_t kSearchWordLimit = 12;
constexpr std::size_t kFormLimit = 40;
constexpr std::size_t kSnippetChars = 160;
constexpr std::size_t kEditChars = 40;

bool is_ascii_text(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The text cut to its first 160 characters, with an ellipsis when cut.
std::string snippet_text(std::string_view text) {
    const std::string_view cut = first_chars(text, kSnippetChars);
    if (cut.size() == text.size()) return std::string(text);
    return std::string(cut) + "\u2026";
}

// A score rounded to 3 decimals, half away from zero.
json::Value score_json(float score) {
    // Widened to double before scaling, so 1.23456 goes through 1235 to 1.235.
    const double rounded = std::round(static_cast<double>(score) * 1000.0) / 1000.0;
    return double_json(rounded);
}

}  // namespace

// Gives each vocabulary word at most one form, by the first rule that fits: equal 1.0, longer word
// with this beginning 0.85 while typing or 0.7 when finished, one edit 0.65, two edits 0.5.
std::vector<WordForm> word_forms(std::span<const std::string> vocabulary, std::string_view word, bool open) {
    std::vector<WordForm> forms;
    const std::u32string chars = decode_text(word);
    const std::size_t c = chars.size();
    const float prefix = open ? 0.85f : 0.7f;
    // Words of 4 to 6 characters may differ by one edit, longer ones by two; shorter words never
    // get as far as the distance.
    const std::size_t limit = c < 7 ? 1 : 2;
    const std::u32string_view cut = std::u32string_view(chars).substr(0, kEditChars);
    // An ASCII word and vocabulary word have a character per byte: their
    // length and distance are taken on the bytes, without decoding.
    const bool ascii_word = is_ascii_text(word);
    const std::string_view ascii_cut = word.substr(0, std::min(word.size(), kEditChars));
    std::u32string other;
    EditRows rows;
    for (const std::string& v : vocabulary) {
        if (v == word) {
            forms.push_back({v, 1.0f});
            continue;
        }
        if (c <= 1) continue;
        const bool begins = v.size() > word.size() && std::string_view(v).starts_with(word);
        // Short words begin too many others: two characters count as a beginning only while being
        // typed, three always, and neither is tried for typing errors.
        if (c <= 3) {
            if (begins && (c == 3 || open)) forms.push_back({v, prefix});
            continue;
        }
        if (begins) {
            forms.push_back({v, prefix});
            continue;
        }
        // Cheap length test on the characters before any distance is taken:
        // a word of fewer bytes than the characters it must have at least
        // has fewer characters too, and is passed over uncounted.
        const std::size_t wc = cut.size();
        // With 9 characters and limit 2, a vocabulary word of 6 bytes is dropped here, as 6 + 2 <
        // 9.
        if (std::min(v.size(), kEditChars) + limit < wc) continue;
        const bool ascii = ascii_word && is_ascii_text(v);
        const std::size_t vc = std::min(ascii ? v.size() : char_count(v), kEditChars);
        // The larger is chosen first because these sizes are unsigned and a negative difference
        // would wrap round.
        if ((vc > wc ? vc - wc : wc - vc) > limit) continue;
        std::size_t d = 0;
        if (ascii) {
            d = bounded_edit_distance(ascii_cut, std::string_view(v).substr(0, vc), limit, false, rows);
        } else {
            other = decode_text(v, kEditChars);
            d = bounded_edit_distance(cut, std::u32string_view(other), limit, false, rows);
        }
        if (d == 1) forms.push_back({v, 0.65f});
        if (d == 2 && limit == 2) forms.push_back({v, 0.5f});
    }
    // Sorting comes before the cut, so the weakest forms are the ones lost; equal weights go by
    // spelling.
    std::stable_sort(forms.begin(), forms.end(), [](const WordForm& a, const WordForm& b) {
        if (a.weight != b.weight) return a.weight > b.weight;
        return a.word < b.word;
    });
    if (forms.size() > kFormLimit) forms.resize(kFormLimit);
    return forms;
}

std::string search_capabilities(const Model& model, std::string_view text, std::size_t limit) {
    std::shared_ptr<const CapabilityIndex> index = capability_index(model);
    const std::u32string cut_chars = decode_text(text, kSearchCharLimit);
    const std::string cut = encode_text(cut_chars);
    // Without a blank at the end, the last word may be unfinished and is matched as a beginning.
    const bool open = cut_chars.empty() || !is_white(cut_chars.back());

    std::vector<std::string> words;
    for (const Token& t : tokenize_question(cut)) {
        if (t.kind != TokenKind::word) continue;
        words.push_back(remove_char(t.lower, '\''));
        // Stop words count towards the limit too, since they are dropped only later.
        if (words.size() == kSearchWordLimit) break;
    }
    Query query;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        const bool last = open && k + 1 == words.size();
        // An unfinished stop word stays: "in" may be the start of "integral".
        if (is_stop_word(w) && !last) continue;
        query.push_back(word_forms(index->vocabulary, normalize_word(w), last));
        if (w.find('-') == std::string::npos) continue;
        // "closed-loop" is looked up whole, then as "closed" and "loop"; pieces count as finished
        // words, and those of one byte are left out.
        for (std::string_view piece : split_text(w, '-'))
            if (piece.size() >= 2) query.push_back(word_forms(index->vocabulary, normalize_word(piece), false));
    }

    const std::string match = lower_case(trim_unicode_space(cut));
    const std::string match_key = replace_char(match, ' ', '_');
    const std::size_t match_chars = char_count(match);

    std::vector<std::pair<std::size_t, float>> hits = score_capabilities(*index, query);
    // Scores are raised in place through the reference, so the sort must follow this loop.
    for (auto& [entry, score] : hits) {
        const IndexEntry& e = index->entries[entry];
        const NameWords& nw = index->name_words[entry];
        if (!nw.words.empty()) {
            float sum = 0.0f;
            for (const std::string& w : nw.words) {
                float best = 0.0f;
                for (const QueryToken& token : query)
                    for (const WordForm& f : token)
                        if (f.word == w) best = std::max(best, f.weight);
                sum += best;
            }
            // The average over the name's words, times 3: a two-word name with one exact match and
            // one miss gains 3 * (1 + 0) / 2 = 1.5.
            score += 3.0f * sum / static_cast<float>(nw.words.size());
        }
        // "Root Locus" equals the key "root_locus" and gains 10, more than a full name match; the
        // smaller bonus for text found inside the name is not added on top.
        if (!match.empty() && lower_case(e.key) == match_key)
            score += 10.0f;
        else if (match_chars >= 3 && lower_case(e.name).find(match) != std::string::npos)
            score += 3.0f;
    }
    std::stable_sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return index->entries[a.first].key < index->entries[b.first].key;
    });
    if (hits.size() > limit) hits.resize(limit);

    WordSet query_words;
    for (const QueryToken& token : query)
        for (const WordForm& f : token) query_words.insert(f.word);

    json::Value results = json::Value::array();
    for (const auto& [entry, score] : hits) {
        const IndexEntry& e = index->entries[entry];
        // The detail is shown unless a text shares a word with any form, however weak; the first
        // such text wins, not the best.
        const std::string* snippet = &e.detail;
        for (std::size_t k = 0; k < e.texts.size(); ++k) {
            const WordSet& words_of_text = e.text_words[k];
            if (std::any_of(words_of_text.begin(), words_of_text.end(),
                            [&](const std::string& w) { return query_words.contains(std::string_view(w)); })) {
                snippet = &e.texts[k];
                break;
            }
        }
        results.push_back(json::Value::object({
            {"key", json::Value::string(e.key)},
            {"name", json::Value::string(e.name)},
            {"kind", json::Value::string(e.kind)},
            {"topic", json::Value::string(e.topic)},
            {"score", score_json(score)},
            {"snippet", json::Value::string(snippet_text(*snippet))},
        }));
    }
    return json::write(results);
}

}  // namespace kz

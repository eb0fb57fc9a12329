// The capability word index: weighted word fields per capability, word
// weights from document frequencies, the vocabulary, the documented
// questions and the input signatures of one model; its process-wide cache;
// and the prefilter that scores the capabilities for a query.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// ---- Fingerprint ----

// SipHash-1-3 over a stream of bytes (one compression round per 8-byte
// block, three finalisation rounds).
class SipHash13 {
public:
    SipHash13(std::uint64_t k0, std::uint64_t k1)
        : v0_(0x736f6d6570736575ULL ^ k0),
          v1_(0x646f72616e646f6dULL ^ k1),
          v2_(0x6c7967656e657261ULL ^ k0),
          v3_(0x7465646279746573ULL ^ k1) {}

    // The same as byte() for each byte in turn, each whole 8 bytes read as
    // one little-endian word.
    void bytes(std::string_view s) {
        // The stream may stand in the middle of a block here, since word() shifts each 8 bytes
        // into place. How a text is cut into calls therefore does not change the hash.
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t m = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&m, s.data() + i, 8);
            } else {
                // Putting the bytes together by hand gives the same word, and so the same hash, on
                // machines with another byte order.
                for (std::size_t k = 0; k < 8; ++k)
                    m |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[i + k])) << (8 * k);
            }
            word(m);
        }
        while (i < s.size()) byte(static_cast<std::uint8_t>(s[i++]));
    }
    // The same as byte() for the 8 bytes of a little-endian word in turn:
    // the first ones fill the block begun, the others begin the next.
    void word(std::uint64_t m) {
        // shift is the number of bits already waiting in tail_. With 3 bytes waiting it is 24: the
        // low 5 bytes of m complete the block, and its top 3 bytes, m >> 40, become the new tail.
        const unsigned shift = 8 * static_cast<unsigned>(length_ % 8);
        length_ += 8;
        // The aligned case has to leave early, because the last line would otherwise shift by 64
        // bits, which is undefined.
        if (shift == 0) {
            block(m);
            return;
        }
        block(tail_ | (m << shift));
        tail_ = m >> (64 - shift);
    }
    void byte(std::uint8_t b) {
        // Adding the byte with "or" relies on the bits of tail_ above the waiting bytes being
        // zero. The reset below and the right shift in word() keep them so.
        tail_ |= static_cast<std::uint64_t>(b) << (8 * (length_ % 8));
        ++length_;
        if (length_ % 8 == 0) {
            block(tail_);
            tail_ = 0;
        }
    }
    std::uint64_t finish() {
        // At most 7 bytes are waiting, so the top byte is free for the low 8 bits of the length.
        // This changes the state, so finish() comes once, after all input.
        block(tail_ | (static_cast<std::uint64_t>(length_ & 0xFF) << 56));
        v2_ ^= 0xFF;
        round();
        round();
        round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    // The word enters v3_ before the round and v0_ after it; both the order and the single round
    // are part of the hash.
    void block(std::uint64_t m) {
        v3_ ^= m;
        round();
        v0_ ^= m;
    }
    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
    // The bytes of the block begun, the first in the lowest position.
    std::uint64_t tail_ = 0;
    // Bytes taken so far; its remainder by 8 tells how many of them wait in tail_.
    std::uint64_t length_ = 0;
};

// A text as its bytes and a 0xFF end mark; a count as 8 bytes.
void feed_text(SipHash13& h, std::string_view s) {
    // The end mark keeps neighbouring texts apart: "ab", "c" and "a", "bc" hash differently. The
    // byte 0xFF does not occur in valid UTF-8.
    h.bytes(s);
    h.byte(0xFF);
}
void feed_count(SipHash13& h, std::uint64_t n) { h.word(n); }

// Covers the model's name and version, the keys, the procedure names and some counts. Other
// wording, such as examples or meanings, is not fed in and leaves the result unchanged;
// capability_index pairs it with the model's serial.
std::uint64_t pack_fingerprint(const Model& model) {
    SipHash13 h(0, 0);
    feed_text(h, model.model);
    feed_text(h, model.version);
    feed_count(h, model.forms.size());
    for (const RelationSpec& r : model.relations) feed_text(h, r.key);
    for (const ProcedureSpec& p : model.procedures) {
        feed_text(h, p.key);
        feed_text(h, p.name);
        feed_count(h, p.templates.size());
        feed_count(h, p.inputs.size());
    }
    return h.finish();
}

// ---- The cache ----

struct CachedIndex {
    std::uint64_t model;  // the Model record's serial, never reused
    std::uint64_t fingerprint;
    // Shared, so an index dropped from the cache lives on for callers that still hold it.
    std::shared_ptr<const CapabilityIndex> index;
};

constexpr std::size_t kCacheSize = 64;

// The lock guards entries; the indexes themselves are const and are read without it.
struct IndexCache {
    std::mutex lock;
    std::vector<CachedIndex> entries;  // oldest first
};

IndexCache& index_cache() {
    static IndexCache cache;
    return cache;
}

// ---- Building ----

std::string underscores_as_blanks(std::string_view s) { return replace_char(s, '_', ' '); }

std::vector<std::string> one(std::string s) { return {std::move(s)}; }

std::vector<std::string> joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The name must be the first field and the key the second, because build_capability_index takes
// key_words from fields[1]. procedure_entry keeps the same order.
IndexEntry relation_entry(const RelationSpec& r) {
    IndexEntry e;
    e.key = r.key;
    e.name = r.name;
    // The fallback topic is for the entry's label only; the family field below gets the empty text
    // and so no words from "formulas".
    e.topic = r.family.empty() ? "formulas" : underscores_as_blanks(r.family);
    e.kind = "formula";
    e.detail = r.equation;
    e.texts = joined(r.examples, one(r.equation));
    std::vector<std::string> symbols;
    for (const RelationSymbol& s : r.symbols) symbols.push_back(s.desc + " " + underscores_as_blanks(s.kind));
    // The temporary made by one() lives until the call returns, and index_add_field keeps words of
    // its own, so the span is not left dangling.
    index_add_field(e.fields, one(r.name), 4.0f);
    index_add_field(e.fields, one(r.key), 3.5f);
    index_add_field(e.fields, one(r.family), 2.0f);
    index_add_field(e.fields, symbols, 1.5f);
    index_add_field(e.fields, r.examples, 1.0f);
    index_add_field(e.fields, r.assumptions, 0.7f);
    return e;
}

IndexEntry procedure_entry(const ProcedureSpec& p) {
    IndexEntry e;
    e.key = p.key;
    e.name = p.name;
    e.topic = p.topic.empty() ? "other" : underscores_as_blanks(p.topic);
    e.kind = "procedure";
    e.detail = p.method;
    // text_words is later filled in this same order, one set of words for each text.
    e.texts = joined(joined(p.templates, p.questions), one(p.method));
    std::vector<std::string> meanings;
    for (const InputSpec& in : p.inputs) meanings.push_back(in.meaning);
    for (const OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
    index_add_field(e.fields, one(p.name), 4.0f);
    index_add_field(e.fields, one(p.key), 3.5f);
    // Weights of different fields do not add up for one word: a word in both the name and a
    // keyword counts 4.0, not 7.0.
    index_add_field(e.fields, p.keywords, 3.0f);
    index_add_field(e.fields, one(p.topic), 2.0f);
    index_add_field(e.fields, meanings, 1.5f);
    index_add_field(e.fields, joined(p.templates, p.questions), 1.0f);
    index_add_field(e.fields, one(p.method), 0.7f);
    return e;
}

bool by_score_then_key(const CapabilityIndex& index, const std::pair<std::size_t, float>& a,
                       const std::pair<std::size_t, float>& b) {
    // Equal scores fall back to the key, so the ranking does not depend on the order of the
    // model's records.
    if (a.second != b.second) return a.second > b.second;
    return index.entries[a.first].key < index.entries[b.first].key;
}

}  // namespace

void index_add_field(std::vector<IndexField>& fields, std::span<const std::string> texts, float weight) {
    IndexField field;
    field.weight = weight;
    // Every field's texts have their underscores read as blanks before the
    // words are taken: the tokenizer keeps "_" inside a word, so without this
    // "damping_ratio" would be one word that no question ever writes.
    for (const std::string& text : texts)
        for (std::string& w : content_words(underscores_as_blanks(text))) field.words.insert(std::move(w));
    // The field is added even when it got no words, so that the later fields keep their positions.
    fields.push_back(std::move(field));
}

InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only) {
    InputSignature sig;
    for (const InputSpec& in : inputs) {
        if (required_only && !in.required) continue;
        // An input without a type counts as a number. Sorting the pairs afterwards makes the
        // signature independent of input order: m without a type and n of type "integer" give
        // (integer, n), (number, m) either way round.
        sig.emplace_back(in.type.empty() ? std::string("number") : in.type, in.symbol);
    }
    std::sort(sig.begin(), sig.end());
    return sig;
}

// Builds word sets that widen step by step: the name, then output meanings, then topic, symbols,
// input meanings and keywords. Each wider set starts as a copy of the narrower one, so the copies
// must stay where they are between the additions.
ProcedureWords procedure_words(const ProcedureSpec& procedure) {
    using ask_detail::text_words;
    const auto add = [](WordSet& set, std::string_view text) {
        const auto words = text_words(text);
        set.insert(words->begin(), words->end());
    };
    ProcedureWords w;
    w.name = procedure.name;
    add(w.name_words, procedure.name);
    w.name_and_output_words = w.name_words;
    for (const OutputSpec& o : procedure.outputs) add(w.name_and_output_words, o.meaning);
    w.result_words = w.name_and_output_words;
    add(w.result_words, procedure.topic);
    for (const OutputSpec& o : procedure.outputs)
        w.result_words.insert(normalize_word(ask_detail::lower_case(o.symbol)));
    for (const InputSpec& in : procedure.inputs) {
        add(w.result_words, in.meaning);
        w.result_words.insert(symbol_key(in.symbol));
        // One element for each input, in the order of procedure.inputs; input_meaning_tokens below
        // runs parallel in the same way.
        w.input_words.push_back(input_words(in));
    }
    for (const std::string& k : procedure.keywords) add(w.result_words, k);
    // symbol_names gets both the key and its normalized form, symbol_keys the key alone. The move
    // comes last because the key is still needed before it.
    const auto add_symbol = [&](std::string_view symbol) {
        std::string key = symbol_key(symbol);
        w.symbol_names.insert(normalize_word(key));
        w.symbol_names.insert(key);
        w.symbol_keys.insert(std::move(key));
    };
    for (const OutputSpec& o : procedure.outputs) add_symbol(o.symbol);
    for (const InputSpec& in : procedure.inputs) {
        add_symbol(in.symbol);
        w.input_meaning_tokens.push_back(text_tokens(in.meaning));
    }
    // The name comes first, then one element for each output.
    w.wording_tokens.push_back(text_tokens(procedure.name));
    for (const OutputSpec& o : procedure.outputs) w.wording_tokens.push_back(text_tokens(o.meaning));
    return w;
}

// Entries hold the relations first and then the procedures, each in model order. The
// output_symbols step computes positions from this, and name_words and name_labels run parallel to
// entries.
CapabilityIndex build_capability_index(const Model& model) {
    CapabilityIndex index;
    for (const RelationSpec& r : model.relations) index.entries.push_back(relation_entry(r));
    for (const ProcedureSpec& p : model.procedures) index.entries.push_back(procedure_entry(p));
    for (IndexEntry& e : index.entries)
        for (const std::string& t : e.texts) {
            const std::vector<std::string> words = content_words(t);
            e.text_words.emplace_back(words.begin(), words.end());
        }

    // Document frequency: an entry counts once per word, whatever the number
    // of its fields that hold it.
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> df;
    for (const IndexEntry& e : index.entries) {
        WordSet words;
        for (const IndexField& f : e.fields) words.insert(f.words.begin(), f.words.end());
        for (const std::string& w : words) ++df[w];
    }
    const float n = index.entries.empty() ? 1.0f : static_cast<float>(index.entries.size());
    // The added 1 keeps each weight above zero, even for a word that all entries hold. With 100
    // entries, a word in one of them weighs ln(101), about 4.62, and a word in all of them ln(2),
    // about 0.69.
    for (const auto& [word, count] : df) index.idf.emplace(word, std::log(n / static_cast<float>(count) + 1.0f));

    index.vocabulary.reserve(index.idf.size());
    for (const auto& [word, weight] : index.idf) index.vocabulary.push_back(word);
    // The map gives its words in no fixed order; sorting makes the vocabulary the same on each
    // build.
    std::sort(index.vocabulary.begin(), index.vocabulary.end());

    for (std::size_t pos = 0; pos < index.entries.size(); ++pos) {
        // Keeps the largest field weight of each word, so an entry gets one posting per word. The
        // keys view words inside index.entries, which must not change while this map is in use.
        std::unordered_map<std::string_view, float> best;
        for (const IndexField& f : index.entries[pos].fields)
            for (const std::string& w : f.words) {
                auto [it, fresh] = best.emplace(w, f.weight);
                if (!fresh) it->second = std::max(it->second, f.weight);
            }
        for (const auto& [word, weight] : best)
            index.postings[std::string(word)].push_back({static_cast<std::uint32_t>(pos), weight});
    }

    // A form that yields no documented question is left out, so positions in documented need not
    // match those in model.forms.
    for (const json::Value& form : model.forms)
        if (auto doc = documented_questions(model, form)) index.documented.push_back(*std::move(doc));

    for (const RelationSpec& r : model.relations)
        for (const RelationSymbol& s : r.symbols) index.symbols.insert(lower_case(s.name));
    for (const ProcedureSpec& p : model.procedures)
        for (const InputSpec& in : p.inputs) {
            index.symbols.insert(lower_case(in.symbol));
            index.symbol_keys.insert(symbol_key(in.symbol));
        }
    for (const RelationSpec& r : model.relations)
        for (const RelationSymbol& s : r.symbols) index.symbol_keys.insert(symbol_key(s.name));
    index.expression_variables = expression_variables(model);
    for (const IndexEntry& e : index.entries)
        if (e.fields.size() > 1) index.key_words.insert(e.fields[1].words.begin(), e.fields[1].words.end());
    // When two procedures share a key, the first one's words stay.
    for (const ProcedureSpec& p : model.procedures) index.procedure_words.try_emplace(p.key, procedure_words(p));
    for (std::size_t k = 0; k < model.procedures.size(); ++k) {
        // The procedure's position in entries, which follows from the relations having been added
        // first.
        const auto entry = static_cast<std::uint32_t>(model.relations.size() + k);
        for (const OutputSpec& out : model.procedures[k].outputs) {
            std::vector<std::uint32_t>& list = index.output_symbols[normalize_word(symbol_key(out.symbol))];
            // Positions only grow in this loop, so looking at the last one is enough to list a
            // procedure once when two of its outputs share a symbol word.
            if (list.empty() || list.back() != entry) list.push_back(entry);
        }
    }

    for (const IndexEntry& e : index.entries) {
        NameWords nw;
        nw.words = content_words(e.name);
        // Repeated words are removed so that total counts each word once; score_capabilities
        // divides by it.
        std::sort(nw.words.begin(), nw.words.end());
        nw.words.erase(std::unique(nw.words.begin(), nw.words.end()), nw.words.end());
        for (const std::string& w : nw.words) {
            auto it = index.idf.find(w);
            nw.total += it == index.idf.end() ? 0.0f : it->second;
        }
        index.name_words.push_back(std::move(nw));
        WordSet labels;
        for (LabelCandidate& c : label_candidates(e.name)) labels.insert(std::move(c.word));
        index.name_labels.push_back(std::move(labels));
    }
    // For a repeated key the first position stays.
    for (std::size_t pos = 0; pos < index.entries.size(); ++pos)
        index.positions.try_emplace(index.entries[pos].key, pos);

    // Each procedure is listed under two signatures, one of its required inputs and one of all
    // inputs. The ("*", "all") mark keeps the two apart. It is added after the sort, so a lookup
    // must also put it last.
    for (const ProcedureSpec& p : model.procedures) {
        index.signatures[input_signature(p.inputs, true)].push_back(p.key);
        InputSignature all = input_signature(p.inputs, false);
        all.emplace_back("*", "all");
        index.signatures[all].push_back(p.key);
    }
    return index;
}

// Returns the cached index when serial and fingerprint both match, and builds one otherwise. The
// fingerprint is computed on each call, hits included, before the lock is taken.
std::shared_ptr<const CapabilityIndex> capability_index(const Model& model) {
    const std::uint64_t identity = model.serial.value();
    const std::uint64_t fingerprint = pack_fingerprint(model);
    IndexCache& cache = index_cache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        for (const CachedIndex& c : cache.entries)
            if (c.model == identity && c.fingerprint == fingerprint) return c.index;
    }
    // Built without the lock: two threads that miss together may both build,
    // and later lookups find the first of the two.
    auto index = std::make_shared<const CapabilityIndex>(build_capability_index(model));
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        // The entry stored longest ago goes, however recently it was used. Removing before adding
        // keeps the cache at 64 at most.
        if (cache.entries.size() >= kCacheSize) cache.entries.erase(cache.entries.begin());
        cache.entries.push_back({identity, fingerprint, index});
    }
    return index;
}

// Ranks the entries that share a weighted word with the query. Each token adds its best value to
// an entry, the sums are sorted, and the share of an entry's name that the query covers then adds
// up to 4 points before the final sort.
std::vector<std::pair<std::size_t, float>> score_capabilities(const CapabilityIndex& index, const Query& query) {
    const std::size_t n = index.entries.size();
    std::vector<float> scores(n, 0.0f);
    // All zero between tokens; touched lists the entries to add and reset, so a token costs only
    // as much as its postings.
    std::vector<float> token_value(n);
    std::vector<std::uint32_t> touched;
    WordSet exact;
    for (const QueryToken& token : query) {
        // The token's value for an entry is its best product over the forms
        // and the fields that hold the form's word; for positive weights the
        // best field is the one of largest weight, which the postings keep.
        touched.clear();
        for (const WordForm& form : token) {
            // Only forms of full weight count towards the name bonus below; weaker ones still
            // score through the postings.
            if (form.weight >= 1.0f) exact.insert(form.word);
            auto idf = index.idf.find(form.word);
            auto postings = index.postings.find(form.word);
            if (idf == index.idf.end() || postings == index.postings.end()) continue;
            for (const WordPosting& p : postings->second) {
                // For example, a field weight of 4.0, a form weight of 0.5 and a word weight of
                // 2.0 give 4.0.
                const float product = p.weight * form.weight * idf->second;
                if (std::isnan(product)) continue;
                float& v = token_value[p.entry];
                // The value is still zero only before the first positive product, so an entry
                // enters touched once per token and its score is not added twice.
                if (v == 0.0f && product > 0.0f) touched.push_back(p.entry);
                v = std::max(v, product);
            }
        }
        for (std::uint32_t e : touched) {
            scores[e] += token_value[e];
            token_value[e] = 0.0f;
        }
    }
    std::vector<std::pair<std::size_t, float>> out;
    for (std::size_t e = 0; e < n; ++e)
        if (scores[e] > 0.0f) out.emplace_back(e, scores[e]);
    auto order = [&](const auto& a, const auto& b) { return by_score_then_key(index, a, b); };
    std::stable_sort(out.begin(), out.end(), order);
    for (auto& [entry, score] : out) {
        const NameWords& nw = index.name_words[entry];
        // Skips names without weighted words, which would lead to a division by zero.
        if (!(nw.total > 0.0f)) continue;
        float covered = 0.0f;
        for (const std::string& w : nw.words) {
            if (!exact.contains(std::string_view(w))) continue;
            auto it = index.idf.find(w);
            covered += it == index.idf.end() ? 0.0f : it->second;
        }
        // The bonus follows word weight, not word count: when the name's words weigh 3 and 1 and
        // only the first is in the query, it is 4 * 3 / 4 = 3.
        score += 4.0f * covered / nw.total;
    }
    // The bonus has changed the scores, so the order must be made again.
    std::stable_sort(out.begin(), out.end(), order);
    return out;
}

}  // namespace kz

// The quantity reader: a typed question read against a model's formula
// relations with the pack's quantity vocabulary. The question gives stated
// quantities (numbers with their units and the words around them), a
// situation (tags set by phrases and by the dimensions stated) and an asked
// quantity (the longest label phrase among the asked words); each relation
// among the candidates then becomes a reading with its target symbol, its
// placed values, the values the wording implies, its needs and its doubts.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "internal.h"
#include "kz/ask.h"
#include "kz/num.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;
using json::Value;

namespace {

// The cap counts positions in the candidate list, so a candidate skipped for having no relation
// still uses up one of the 40.
constexpr std::size_t kFormulaCandidates = 40;
constexpr float kFormulaMargin = 1.25f;

using Words = std::vector<std::string>;

// A number read from the question.
struct StatedQuantity {
    std::string text;  // the number and its unit as written ("3 kg")
    std::vector<ContextWord> context;
    // Keeps its default value when no unit follows the number, and so compares equal to the
    // dimension of a kind without units.
    Dimension dim;
};

// The asked quantity: the (kind, role) of the best label and its words.
struct AskedLabel {
    std::string kind;
    std::string role;
    Words words;
};

// What the question-level steps found, which every formula reading uses.
struct QuestionState {
    Words question_words;
    std::vector<std::string> notes;
    WordSet tags;
    std::vector<StatedQuantity> stated;
    WordSet asked_content;
    std::optional<AskedLabel> label;
    // Content words of the asked part that the winning label does not cover. Filled only when a
    // label was found.
    Words extra_asked;  // sorted
};

// The member of the terms object under `key` when it has the JSON type
// wanted, else nothing.
const Value* term(const Model& model, std::string_view key, bool array) {
    if (!model.terms.is_object()) return nullptr;
    const Value* v = model.terms.find(key);
    // A member of the wrong JSON type is treated as absent, so callers can go straight to items()
    // or members() without a check of their own.
    if (!v || (array ? !v->is_array() : !v->is_object())) return nullptr;
    return v;
}

// A non-object, a missing member and a non-string member all give "", which as a phrase is meant
// to match nothing: occurs rejects a phrase without words.
std::string string_field(const Value& object, std::string_view key) {
    if (!object.is_object()) return "";
    const Value* v = object.find(key);
    return v && v->is_string() ? v->as_string() : "";
}

// "plain" stands in for a missing role. For an asked label it accepts symbols of any role, but for
// an implied value it must equal the slot's role exactly.
std::string role_field(const Value& object) {
    if (object.is_object())
        if (const Value* v = object.find("role"); v && v->is_string()) return v->as_string();
    return "plain";
}

// The n words of a phrase occur as a contiguous run of `words` (n >= 1).
bool occurs(const Words& phrase, const Words& words) {
    // The empty check is needed because std::search finds an empty phrase at the very start of any
    // non-empty text, so an entry without a phrase would match every question.
    if (phrase.empty() || phrase.size() > words.size()) return false;
    return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

// A sign or refine phrase: also a single word of at least 6 bytes that some
// question word begins with ("decelerat" in "decelerates").
bool occurs_or_begins(const Words& phrase, const Words& words) {
    if (occurs(phrase, words)) return true;
    if (phrase.size() != 1 || phrase[0].size() < 6) return false;
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(phrase[0]); });
}

// Adds one note per matching entry of the list. Notes do not stop the reading: they become doubts
// on every formula reading and are also returned with the result.
void note_wording(const Model& model, std::string_view key, bool prefix, QuestionState& q) {
    const Value* list = term(model, key, true);
    if (!list) return;
    for (const Value& entry : list->items()) {
        if (!entry.is_string()) continue;
        const Words words = phrase_words(entry.as_string());
        if (prefix ? occurs_or_begins(words, q.question_words) : occurs(words, q.question_words))
            q.notes.push_back("the wording '" + entry.as_string() + "' is not read by this reader");
    }
}

bool is_zero(const Dimension& d) { return d == Dimension{}; }

WordSet content_set(std::string_view text) {
    WordSet out;
    for (std::string& w : content_words(text)) out.insert(std::move(w));
    return out;
}

// Puts the labels in phrase order, so that when several phrases of equal length name the same kind
// and role, the one whose words are kept does not depend on the order of the container.
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> sorted_labels(const Model& model) {
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> out(model.labels.begin(),
                                                                                 model.labels.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Builds the state shared by all formula readings. The order matters: tags come first from
// phrases, then from the dimensions of the stated quantities, and only then can the default-tag
// check see them all. The label is chosen before the extra asked words, which are what it leaves
// over.
QuestionState read_question(const Model& model, std::span<const Token> tokens) {
    QuestionState q;
    q.question_words = token_words(tokens);
    note_wording(model, "unsupported", false, q);
    note_wording(model, "sign", true, q);
    note_wording(model, "refine", true, q);

    if (const Value* context = term(model, "context", true))
        for (const Value& entry : context->items())
            if (occurs(phrase_words(string_field(entry, "phrase")), q.question_words))
                q.tags.insert(string_field(entry, "tag"));

    for (std::size_t i = 0; i < tokens.size();) {
        const Token& t = tokens[i];
        if (t.kind == TokenKind::list) q.notes.push_back("a list of values");
        // A number right after "^" is an exponent, not a quantity: in "x^2" the 2 is passed over.
        if (t.kind != TokenKind::number || (i > 0 && tokens[i - 1].text == "^")) {
            ++i;
            continue;
        }
        StatedQuantity s;
        // Number of tokens the unit takes, 0 without one. It tells the context reader where the
        // value ends and lets the loop step over the unit.
        std::size_t k = 0;
        if (auto unit = read_unit_after(tokens, i)) {
            s.text = t.text + " " + unit->text;
            s.dim = unit->unit.dim;
            k = unit->count;
        } else {
            s.text = t.text;
        }
        s.context = value_context_words(tokens, i, k);
        q.stated.push_back(std::move(s));
        // Moves past the number and its unit, so a unit of two tokens advances by three and no
        // part of it is read as another quantity.
        i += k + 1;
    }

    if (const Value* kind_tags = term(model, "kind_tags", false))
        for (const auto& [kind, tag] : kind_tags->members()) {
            const auto it = model.kinds.find(kind);
            // Kinds without a dimension are skipped, since any bare number in the question would
            // otherwise set their tag.
            if (it == model.kinds.end() || is_zero(it->second.dim)) continue;
            if (std::any_of(q.stated.begin(), q.stated.end(),
                            [&](const StatedQuantity& s) { return s.dim == it->second.dim; }))
                q.tags.insert(tag.is_string() ? tag.as_string() : "");
        }

    // When such a tag is set, the question speaks of a particular state and the reader cannot tell
    // which stated value belongs to it, so it leaves a note instead of choosing.
    if (const Value* defaults = term(model, "role_default_tags", true))
        for (const Value& tag : defaults->items())
            if (tag.is_string() && q.tags.contains(tag.as_string()))
                q.notes.push_back("the wording sets which state a stated quantity belongs to");

    Words asked;
    const auto [start, end] = request_span(tokens);
    (void)end;
    // An opening "how" is put in front of the asked words so that label phrases starting with it
    // can match as a contiguous run.
    if (start < tokens.size() && tokens[start].lower == "how") asked.push_back("how");
    for (const std::string& w : asked_words(tokens))
        for (std::string_view piece : split_text(w, '-'))
            if (!piece.empty()) asked.emplace_back(piece);
    for (const std::string& w : asked) {
        std::string n = normalize_word(w);
        if (!is_stop_word(n)) q.asked_content.insert(std::move(n));
    }

    // Longest match wins. Two phrases of two words with different kinds or roles make a tie, a
    // later phrase of three words clears it, and a tie still standing at the end leaves no label.
    // Equal phrases for the same kind and role are no tie.
    std::size_t best = 0;
    bool tie = false;
    for (const auto& [phrase, kind_role] : sorted_labels(model)) {
        Words words = phrase_words(phrase);
        if (words.size() < best || !occurs(words, asked)) continue;
        if (words.size() > best) {
            best = words.size();
            q.label = AskedLabel{kind_role.first, kind_role.second, std::move(words)};
            tie = false;
        } else if (q.label && (kind_role.first != q.label->kind || kind_role.second != q.label->role)) {
            tie = true;
        }
    }
    if (tie) q.label.reset();

    if (q.label) {
        WordSet label_words;
        for (const std::string& w : q.label->words) label_words.insert(normalize_word(w));
        for (const std::string& w : q.asked_content)
            if (!label_words.contains(w) && w != "how") q.extra_asked.push_back(w);
        // Sorted because read_formula reports only the first word that does not fit, which keeps
        // that doubt the same from run to run.
        std::sort(q.extra_asked.begin(), q.extra_asked.end());
    }
    return q;
}

std::string float_text(const Value* v) {
    if (v) {
        if (auto x = json_number_value(*v); x && std::isfinite(*x)) return float_repr(*x);
    }
    return "nan";
}

const KindSpec* kind_of(const Model& model, const std::string& kind) {
    const auto it = model.kinds.find(kind);
    return it == model.kinds.end() ? nullptr : &it->second;
}

// The reading of one relation, or nothing when the relation cannot answer
// the question.
std::optional<Reading> read_formula(const CapabilityIndex& index, const Model& model, const RelationSpec& relation,
                                    float score, const QuestionState& q) {
    // Requires q.label to be set; read_quantities checks this before calling.
    const AskedLabel& label = *q.label;
    std::vector<const RelationSymbol*> targets;
    for (const RelationSymbol& s : relation.symbols)
        if (s.kind == label.kind && (label.role == "plain" || s.role == label.role)) targets.push_back(&s);
    if (targets.empty()) return std::nullopt;
    const RelationSymbol* target = targets.front();
    // Several symbols may fit the label, so the description sharing the most words with the asked
    // ones decides. Counts of 2 and 1 pick the first; 1 and 1, or 0 throughout, drop the relation
    // because the target would be a guess.
    if (targets.size() > 1) {
        std::vector<std::pair<std::size_t, const RelationSymbol*>> counted;
        for (const RelationSymbol* s : targets)
            counted.emplace_back(count_common_words(content_set(s->desc), q.asked_content), s);
        std::stable_sort(counted.begin(), counted.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        if (counted[0].first == 0 || counted[0].first == counted[1].first) return std::nullopt;
        target = counted[0].second;
    }

    std::vector<std::string> doubts;
    // A missing required tag only adds a doubt, while an excluded tag that is present rules the
    // relation out.
    for (const std::string& tag : relation.requires_)
        if (!q.tags.contains(tag))
            doubts.push_back("the situation '" + replace_char(tag, '_', ' ') + "' is not stated");
    if (std::any_of(relation.excludes.begin(), relation.excludes.end(),
                    [&](const std::string& tag) { return q.tags.contains(tag); }))
        return std::nullopt;

    // slots and slot_words run in parallel, and their index is also the column in the score table.
    // The words of a slot are those of its description plus those of every label phrase with the
    // same kind and role.
    std::vector<const RelationSymbol*> slots;
    std::vector<WordSet> slot_words;
    for (const RelationSymbol& s : relation.symbols) {
        if (s.name == target->name) continue;
        WordSet words = content_set(s.desc);
        for (const auto& [phrase, kind_role] : model.labels)
            if (kind_role.first == s.kind && kind_role.second == s.role)
                for (std::string& w : content_words(phrase)) words.insert(std::move(w));
        slots.push_back(&s);
        slot_words.push_back(std::move(words));
    }

    std::unordered_map<std::string, InputValue> values;
    if (!q.stated.empty()) {
        // A stated quantity with nowhere to go means the relation does not fit the question, so it
        // is dropped rather than read without the value.
        if (slots.empty() || model.kinds.empty()) return std::nullopt;
        std::vector<std::vector<float>> scores(q.stated.size(), std::vector<float>(slots.size(), 0.0f));
        for (std::size_t r = 0; r < q.stated.size(); ++r) {
            const Dimension& dim = q.stated[r].dim;
            const auto same_dim = [&](const RelationSymbol* s) {
                const KindSpec* k = kind_of(model, s->kind);
                return k && k->dim == dim;
            };
            // When just one slot has the dimension of the value, it gets 1 on top of its context
            // score, so "3 kg" can score above zero for the only mass slot even if no nearby word
            // matches. Slots of another dimension stay at 0.
            const auto n = std::count_if(slots.begin(), slots.end(), same_dim);
            for (std::size_t c = 0; c < slots.size(); ++c) {
                if (!same_dim(slots[c])) continue;
                scores[r][c] = context_score(q.stated[r].context, slot_words[c], index.idf) + (n == 1 ? 1.0f : 0.0f);
            }
        }
        const Placement placement = place_values(scores, kFormulaMargin);
        if (!placement.rows.empty()) return std::nullopt;
        for (const auto& [r, c] : placement.pairs) values[slots[c]->name] = InputValue::text(q.stated[r].text);
    }

    // Implied values come after the stated ones and fill only empty slots, so wording never
    // overrides a number the user gave. Each entry fills at most one slot, the first free one in
    // symbol order.
    if (const Value* implied = term(model, "implied", true))
        for (const Value& entry : implied->items()) {
            if (!occurs(phrase_words(string_field(entry, "phrase")), q.question_words)) continue;
            const std::string kind = string_field(entry, "kind");
            const std::string role = role_field(entry);
            const Value* value = entry.is_object() ? entry.find("value") : nullptr;
            const std::string text = float_text(value) + " " + string_field(entry, "unit");
            for (const RelationSymbol* s : slots)
                if (s->kind == kind && s->role == role && !values.contains(s->name)) {
                    values[s->name] = InputValue::text(text);
                    break;
                }
        }

    Reading reading;
    reading.key = relation.key;
    for (const RelationSymbol* s : slots) {
        if (values.contains(s->name)) continue;
        // A default covers an empty slot unless one of its "unless" tags is set by the question;
        // then the value must be asked for.
        const bool needed =
            !s->default_value || std::any_of(s->default_value->unless.begin(), s->default_value->unless.end(),
                                             [&](const std::string& tag) { return q.tags.contains(tag); });
        if (needed) reading.needs.push_back(s->name);
    }
    // Walks the symbols instead of the map, whose order is unspecified, so placed values follow
    // the order of the relation.
    for (const RelationSymbol& s : relation.symbols)
        if (auto it = values.find(s.name); it != values.end()) reading.placed.emplace_back(s.name, it->second);

    reading.doubts = std::move(doubts);
    reading.doubts.insert(reading.doubts.end(), q.notes.begin(), q.notes.end());
    WordSet target_words = content_set(target->desc);
    for (std::string_view piece : split_text(target->kind, '_')) target_words.insert(std::string(piece));
    for (std::string_view piece : split_text(target->role, '_')) target_words.insert(std::string(piece));
    // Only the first word foreign to the target's description, kind and role is reported, so this
    // step adds one doubt at most.
    for (const std::string& w : q.extra_asked) {
        if (target_words.contains(w) || is_list_noun(w)) continue;
        reading.doubts.push_back("the asked '" + w + "' is not part of " + target->desc);
        break;
    }
    reading.target = target->name;
    reading.score = score;
    return reading;
}

}  // namespace

QuantityReaderResult read_quantities(const CapabilityIndex& index, const Model& model, std::span<const Token> tokens,
                                     std::span<const std::pair<std::size_t, float>> candidates) {
    QuestionState q = read_question(model, tokens);
    QuantityReaderResult out;
    if (q.label) {
        for (std::size_t i = 0; i < candidates.size() && i < kFormulaCandidates; ++i) {
            const auto& [entry, score] = candidates[i];
            if (entry >= index.entries.size()) continue;
            const std::string& key = index.entries[entry].key;
            const auto relation = std::find_if(model.relations.begin(), model.relations.end(),
                                               [&](const RelationSpec& r) { return r.key == key; });
            if (relation == model.relations.end()) continue;
            if (auto r = read_formula(index, model, *relation, score, q)) out.readings.push_back(*std::move(r));
        }
    }
    // The notes may be moved out only after the loop, because each reading copies them into its
    // doubts.
    out.notes = std::move(q.notes);
    if (!q.label) out.notes.push_back("the asked quantity is not named");
    return out;
}

}  // namespace kz

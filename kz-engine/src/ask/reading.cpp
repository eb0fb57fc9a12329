// Reading one capability against a question: values written by name, lists,
// stated numbers placed by their words, choice options, what is missing, the
// asked output, words the capability does not mention, words that tell it
// from capabilities of the same inputs, and the asked phrase and its fit.
//
// The steps run in a fixed order over one working state: a token one step
// reads is skipped by the later ones, a later value on an input replaces an
// earlier one, and the doubts keep the order in which the steps raise them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/ask.h"
#include "kz/ask/internal.h"

namespace kz {

using namespace ask_detail;

namespace {

constexpr std::array<std::string_view, 30> kOperationWords = {
    "divided", "divide",     "ratio",    "times",       "plus",       "minus",    "multiplied", "multiply",
    "product", "squared",    "square",   "root",        "twice",      "double",   "triple",     "half",
    "adding",  "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion",  "total",      "combined",
};

bool is_operation_word(std::string_view w) {
    static const WordTable table(kOperationWords);
    return table.contains(w);
}

bool is_list_type(const InputSpec& in) { return in.type == "edges" || in.type == "vector" || in.type == "matrix"; }
bool is_number_type(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }

bool is_symbol(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}

bool zero_dimension(const Dimension& d) { return d == Dimension{}; }

WordSet word_set(const std::vector<std::string>& words) { return WordSet(words.begin(), words.end()); }

void add_words(WordSet& set, const std::vector<std::string>& words) { set.insert(words.begin(), words.end()); }

// The depth of a list: arrays met going down through first elements.
int list_depth(const json::Value& v) {
    if (!v.is_array()) return 0;
    if (v.items().empty()) return 1;
    return 1 + list_depth(v.items().front());
}

bool fits_list(const InputSpec& in, const json::Value& list) {
    const int depth = list_depth(list);
    if (in.type == "vector") return depth == 1;
    return (in.type == "matrix" || in.type == "edges") && depth == 2;
}

// A number that an integer input takes.
bool integral(double x) { return std::isfinite(x) && x - std::trunc(x) == 0.0; }

std::int64_t saturating_int(double x) {
    constexpr double top = 9223372036854775808.0;  // 2^63
    if (x >= top) return std::numeric_limits<std::int64_t>::max();
    if (x < -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// A word token written in capitals and digits only, at least 2 characters;
// an acronym also holds a letter.
bool capital_token(const Token& t, bool needs_letter) {
    if (t.kind != TokenKind::word) return false;
    const std::u32string chars = decode_text(t.text);
    if (chars.size() < 2) return false;
    bool letter = false;
    for (char32_t c : chars) {
        if (is_uppercase(c)) {
            letter = letter || is_alphabetic(c);
        } else if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return letter || !needs_letter;
}

// A stated number without a name: its unit, whether "%" follows, and the
// words around it.
struct StatedNumber {
    std::size_t position = 0;
    std::optional<UnitAfter> unit;
    bool percent = false;
    std::vector<ContextWord> context;
};

class CapabilityReader {
public:
    CapabilityReader(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                     std::span<const Token> tokens)
        : index_(index), model_(model), proc_(procedure), T_(tokens), used_(tokens.size(), false) {
        reading_.key = procedure.key;
        for (std::string& piece : token_words(tokens)) pieces_.push_back(normalize_word(piece));
        heard_.insert(pieces_.begin(), pieces_.end());
        rare_ = std::log(1.0f + static_cast<float>(index.entries.size()) / 15.0f);
    }

    Reading read() && {
        values_by_name();
        lists();
        stated_numbers();
        choices();
        placed_and_needs();
        asked_output();
        foreign_words();
        same_inputs();
        asked_phrase_fit();
        return std::move(reading_);
    }

private:
    void doubt(std::string text) { reading_.doubts.push_back(std::move(text)); }

    // The content words of a text of the procedure and the words of an
    // input, each made once per reading.
    const std::vector<std::string>& words_of(const std::string& text) {
        auto [it, fresh] = text_words_.try_emplace(&text);
        if (fresh) it->second = content_words(text);
        return it->second;
    }
    const WordSet& words_of_input(const InputSpec& in) {
        auto [it, fresh] = input_words_.try_emplace(&in);
        if (fresh) it->second = input_words(in);
        return it->second;
    }

    // The dimension of an input's kind when the pack's kinds give it one
    // that is not zero; a kind the pack does not list is dimensionless.
    std::optional<Dimension> kind_dimension(const InputSpec& in) const {
        auto it = model_.kinds.find(in.kind);
        if (it == model_.kinds.end() || zero_dimension(it->second.dim)) return std::nullopt;
        return it->second.dim;
    }

    bool rare(std::string_view w) const {
        auto it = index_.idf.find(w);
        return it != index_.idf.end() && it->second >= rare_;
    }

    void place(const std::string& symbol, InputValue value) { placed_.insert_or_assign(symbol, std::move(value)); }

    // ---- Values written by name: "Kp = 2", "T: 0.1 s", "method = tustin" ----

    void values_by_name() {
        const std::size_t n = T_.size();
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (T_[i].kind != TokenKind::word || (T_[i + 1].text != "=" && T_[i + 1].text != ":")) continue;
            const InputSpec* in = nullptr;
            for (const InputSpec& candidate : proc_.inputs)
                if (lower_case(candidate.symbol) == T_[i].lower) {
                    in = &candidate;
                    break;
                }
            const std::size_t v = i + 2;
            if (!in) {
                // Another capability's input: the value is not this one's.
                if (index_.symbols.contains(std::string_view(T_[i].lower)) &&
                    (T_[v].kind == TokenKind::number || T_[v].kind == TokenKind::list)) {
                    used_[v] = true;
                    ++reading_.unread;
                }
                continue;
            }
            std::optional<InputValue> value = named_value(*in, v);
            if (!value) continue;
            if (placed_.contains(std::string_view(in->symbol))) doubt(in->symbol + " is given twice");
            place(in->symbol, *std::move(value));
            used_[i] = used_[i + 1] = used_[v] = true;
        }
    }

    std::optional<InputValue> named_value(const InputSpec& in, std::size_t v) {
        const Token& t = T_[v];
        const std::size_t n = T_.size();
        switch (t.kind) {
        case TokenKind::word: {
            if (in.type != "choice" && in.type != "text") return std::nullopt;
            const bool ends = v + 1 == n || is_symbol(T_[v + 1], "!,.;?") || T_[v + 1].lower == "and";
            if (!ends) {
                doubt(in.symbol + " is written as an expression this reader does not read");
                return std::nullopt;
            }
            return InputValue::text(t.text);
        }
        case TokenKind::number: {
            // A number that is not finite is never placed: it is left for
            // the later steps, which count it as unread.
            if (!is_number_type(in) || !std::isfinite(t.value)) return std::nullopt;
            const std::optional<UnitAfter> u = read_unit_after(T_, v);
            if (const auto dim = kind_dimension(in)) {
                if (!u || u->unit.dim != *dim) {
                    doubt(in.symbol + " needs a unit of its kind");
                    return std::nullopt;
                }
                for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
                return InputValue::text(t.text + " " + u->text);
            }
            if (u && !zero_dimension(u->unit.dim)) {
                doubt(in.symbol + " is a pure number, but a unit is written after it");
                return std::nullopt;
            }
            if (v + 1 < n && T_[v + 1].text == "%") {
                used_[v + 1] = true;
                return InputValue::number(t.value / 100.0);
            }
            return InputValue::number(t.value);
        }
        case TokenKind::list: {
            if (is_number_type(in)) return std::nullopt;
            auto list = read_value_list(t.text);
            if (!list) return std::nullopt;
            return InputValue::json(*std::move(list));
        }
        case TokenKind::symbol: return std::nullopt;
        }
        return std::nullopt;
    }

    // ---- Lists: list tokens, and runs such as "0.2, 0.5, 0.9 and 1.0" ----

    struct FoundList {
        std::size_t position;
        json::Value value;
    };

    void lists() {
        const std::size_t n = T_.size();
        const bool takes_lists = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), is_list_type);
        const auto pairs = std::count_if(
            T_.begin(), T_.end(), [](const Token& t) { return t.kind == TokenKind::list && t.text.starts_with("("); });
        std::vector<FoundList> found;
        for (std::size_t t = 0; t < n; ++t) {
            if (used_[t]) continue;
            if (T_[t].kind == TokenKind::list) {
                if (T_[t].text.starts_with("(") && pairs >= 2)
                    doubt("points written as pairs are read only by a documented form");
                if (auto list = read_value_list(T_[t].text))
                    found.push_back({t, *std::move(list)});
                else
                    doubt("a list that is not a list of numbers");
                used_[t] = true;
            } else if (T_[t].kind == TokenKind::number && takes_lists) {
                if (auto list = number_run(t)) found.push_back({t, *std::move(list)});
            }
        }

        std::vector<const InputSpec*> inputs;
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_list_input(proc_.inputs, placed_, cursor)) inputs.push_back(in);

        if (found.size() >= 2 && inputs.size() >= 2) {
            std::vector<std::vector<float>> rows;
            bool any = false;
            for (const FoundList& l : found) {
                const std::vector<ContextWord> context = value_context_words(T_, l.position, 0);
                std::vector<float>& row = rows.emplace_back(inputs.size(), 0.0f);
                for (std::size_t j = 0; j < inputs.size(); ++j) {
                    if (!fits_list(*inputs[j], l.value)) continue;
                    row[j] = context_score(context, words_of_input(*inputs[j]), index_.idf);
                    any = any || row[j] > 0.0f;
                }
            }
            const Placement p = place_values(rows, 1.25f);
            if (p.rows.empty() && p.pairs.size() == found.size()) {
                for (const auto& [row, column] : p.pairs)
                    place(inputs[column]->symbol, InputValue::json(found[row].value));
                return;
            }
            if (any) doubt("which list is which is not clear from the words before them");
        }

        // In order: each list takes the next input it fits, passing over
        // optional inputs it does not fit; a required one stops it.
        std::size_t j = 0;
        for (FoundList& l : found) {
            std::size_t k = j;
            while (k < inputs.size() && !fits_list(*inputs[k], l.value) && !inputs[k]->required) ++k;
            if (k < inputs.size() && fits_list(*inputs[k], l.value)) {
                place(inputs[k]->symbol, InputValue::json(std::move(l.value)));
                j = k + 1;
            } else {
                ++reading_.unread;
                j = k;
            }
        }
    }

    // A run of three or more unread numbers joined by "," or a final "and",
    // as a JSON array; its tokens are then read. A number that is not finite
    // neither starts nor continues a run.
    std::optional<json::Value> number_run(std::size_t t) {
        const std::size_t n = T_.size();
        if (!std::isfinite(T_[t].value)) return std::nullopt;
        std::vector<std::size_t> run = {t};
        while (true) {
            std::size_t q = run.back() + 1;
            bool comma = false, and_met = false;
            if (q < n && T_[q].text == ",") {
                comma = true;
                ++q;
            }
            if (q < n && T_[q].lower == "and") {
                and_met = true;
                ++q;
                // "1, 2 and 3, 4": the number after "and" begins a new list.
                if (q + 1 < n && T_[q + 1].text == ",") break;
            }
            if (!comma && !and_met) break;
            if (q >= n || T_[q].kind != TokenKind::number || used_[q] || !std::isfinite(T_[q].value)) break;
            if (run.size() >= 2000) break;
            run.push_back(q);
            if (and_met) break;
        }
        if (run.size() < 3) return std::nullopt;
        std::vector<json::Value> items;
        items.reserve(run.size());
        for (std::size_t k : run) {
            items.push_back(double_json(T_[k].value));
            used_[k] = true;
        }
        return json::Value::array(std::move(items));
    }

    // ---- Stated numbers: "a mass of 3 kg", "a damping ratio of 0.5" ----

    void stated_numbers() {
        const std::size_t n = T_.size();
        std::vector<StatedNumber> numbers;
        for (std::size_t p = 0; p < n; ++p) {
            if (T_[p].kind != TokenKind::number || used_[p] || (p > 0 && T_[p - 1].text == "^")) continue;
            StatedNumber s;
            s.position = p;
            s.unit = read_unit_after(T_, p);
            s.percent = p + 1 < n && T_[p + 1].text == "%";
            const std::size_t skip = s.percent ? 1 : (s.unit ? s.unit->count : 0);
            s.context = value_context_words(T_, p, skip);
            numbers.push_back(std::move(s));
        }
        std::vector<const InputSpec*> inputs;
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_number_input(proc_.inputs, placed_, cursor)) inputs.push_back(in);
        std::vector<const WordSet*> words;
        for (const InputSpec* in : inputs) words.push_back(&words_of_input(*in));

        std::vector<std::vector<float>> rows;
        for (const StatedNumber& s : numbers) {
            std::vector<float>& row = rows.emplace_back(inputs.size(), 0.0f);
            const double x = T_[s.position].value;
            if (!std::isfinite(x)) continue;
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                if (!unit_fits(*inputs[j], s.unit)) continue;
                if (inputs[j]->type == "integer" && (!integral(x) || s.percent)) continue;
                row[j] = context_score(s.context, *words[j], index_.idf);
            }
        }
        Placement placement = place_values(rows, 1.5f);
        std::vector<std::pair<std::size_t, std::size_t>> pairs = placement.pairs;
        std::size_t left = placement.rows.size();
        if (placement.rows.size() == 1) {
            const std::size_t r = placement.rows[0];
            std::optional<std::size_t> lone;
            std::size_t required = 0;
            for (std::size_t c : placement.columns)
                if (inputs[c]->required && required++ == 0) lone = c;
            const bool silent = std::all_of(rows[r].begin(), rows[r].end(), [](float v) { return v == 0.0f; });
            if (required == 1 && silent && lone_number_fits(numbers[r], *inputs[*lone])) {
                pairs.emplace_back(r, *lone);
                left = 0;
            }
        }

        std::vector<WordSet> output_sets;
        for (const OutputSpec& out : proc_.outputs) {
            WordSet set = word_set(words_of(out.meaning));
            const std::string symbol = lower_case(out.symbol);
            for (std::string_view piece : split_text(symbol, '_')) set.insert(normalize_word(piece));
            output_sets.push_back(std::move(set));
        }
        for (const auto& [r, c] : pairs) {
            const StatedNumber& s = numbers[r];
            const float own = context_score(s.context, *words[c], index_.idf);
            for (const WordSet& set : output_sets)
                if (context_score(s.context, set, index_.idf) > own) {
                    doubt("the words before " + T_[s.position].text + " describe a result, not " + inputs[c]->symbol);
                    break;
                }
        }
        for (const auto& [r, c] : pairs) place(inputs[c]->symbol, stated_value(numbers[r], *inputs[c]));
        reading_.unread += left;
    }

    // The unit written after a number suits an input: of the input's own
    // dimension, or none or dimensionless for a dimensionless input.
    bool unit_fits(const InputSpec& in, const std::optional<UnitAfter>& u) const {
        if (const auto dim = kind_dimension(in)) return u && u->unit.dim == *dim;
        return !u || zero_dimension(u->unit.dim);
    }

    // The one number no words place may still go to the one required input
    // left when that input is a plain value ("the value 5") and no output's
    // words stand around the number.
    bool lone_number_fits(const StatedNumber& s, const InputSpec& in) {
        const double x = T_[s.position].value;
        if (!std::isfinite(x) || kind_dimension(in)) return false;
        if (in.type == "integer" && !integral(x)) return false;
        if (s.unit && !zero_dimension(s.unit->unit.dim)) return false;
        for (const std::string& w : words_of(in.meaning))
            if (!is_list_noun(w) && char_count(w) != 1) return false;
        for (const OutputSpec& out : proc_.outputs)
            if (context_score(s.context, word_set(words_of(out.meaning)), index_.idf) > 0.0f) return false;
        return true;
    }

    InputValue stated_value(const StatedNumber& s, const InputSpec& in) const {
        const Token& t = T_[s.position];
        if (kind_dimension(in)) return InputValue::text(t.text + " " + (s.unit ? s.unit->text : std::string()));
        if (s.percent && lower_case(in.meaning).find("percent") == std::string::npos)
            return InputValue::number(t.value / 100.0);
        if (in.type == "integer") return InputValue::integer(saturating_int(t.value));
        return InputValue::number(t.value);
    }

    // ---- Choices: option words written in the question ----

    void choices() {
        const std::vector<std::string> written = token_words(T_);
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_choice_input(proc_.inputs, placed_, cursor)) {
            std::vector<std::size_t> options;
            for (std::size_t k = 0; k < in->choices.size(); ++k) {
                const std::vector<std::string> words = phrase_words(in->choices[k]);
                if (!words.empty() && words.size() <= written.size() &&
                    std::search(written.begin(), written.end(), words.begin(), words.end()) != written.end())
                    options.push_back(k);
            }
            if (options.empty()) {
                std::size_t at = 0;
                while (auto k = next_phrase_in(in->choices, at, pieces_)) options.push_back(*k);
            }
            if (options.size() == 1)
                place(in->symbol, InputValue::text(in->choices[options[0]]));
            else if (options.size() >= 2)
                doubt("several values of " + in->symbol + " are written");
        }
    }

    // ---- The reading's lists, and optional inputs the question mentions ----

    void placed_and_needs() {
        for (const InputSpec& in : proc_.inputs) {
            if (auto it = placed_.find(std::string_view(in.symbol)); it != placed_.end()) {
                reading_.placed.emplace_back(in.symbol, it->second);
            } else if (in.required) {
                reading_.needs.push_back(in.symbol);
            } else if (in.type != "choice") {
                for (const std::string& w : words_of(in.meaning)) {
                    if (is_list_noun(w) || !heard_.contains(std::string_view(w)) || !rare(w)) continue;
                    doubt("the question mentions '" + w + "' of the optional input " + in.symbol +
                          ", which is not read");
                    break;
                }
            }
        }
    }

    // ---- The asked output, and the words that single it out ----

    void asked_output() {
        reading_.target = find_asked_output(proc_, T_);
        if (!reading_.target) {
            doubt("the question does not name a result this capability gives");
            return;
        }
        const OutputSpec* out = target_output();
        if (!out) return;
        const std::vector<Token> meaning = tokenize_question(out->meaning);
        const std::vector<std::string> phrase = asked_phrase(meaning, 0, meaning.size()).head;
        if (phrase.size() < 2) return;
        // "damped natural frequency" asked as "natural frequency".
        for (std::size_t k = 0; k + 1 < phrase.size(); ++k)
            for (const std::string& piece : hyphen_pieces(phrase[k]))
                if (is_label_word(piece) && !heard_.contains(std::string_view(piece))) {
                    doubt("the result is the '" + piece + "' one, which the question does not say");
                    return;
                }
    }

    const OutputSpec* target_output() const {
        if (!reading_.target) return nullptr;
        for (const OutputSpec& out : proc_.outputs)
            if (out.symbol == *reading_.target) return &out;
        return nullptr;
    }

    // ---- A telling word of the question this capability does not mention ----

    void foreign_words() {
        const auto at = index_.positions.find(std::string_view(proc_.key));
        if (at == index_.positions.end()) return;
        const std::optional<std::size_t> entry = at->second;
        auto lacks = [&](std::string_view w) { return !entry_has_word(index_.entries, *entry, w); };
        std::optional<std::string> found;
        for (const Token& t : T_) {
            if (!capital_token(t, true)) continue;
            std::string w = normalize_word(t.lower);
            if (index_.idf.contains(std::string_view(w)) && lacks(w)) {
                found = std::move(w);
                break;
            }
        }
        if (!found) {
            const auto [start, end] = request_span(T_);
            for (std::size_t k = start; k < end && !found; ++k) {
                const Token& t = T_[k];
                if (is_symbol(t, "/+*|")) {
                    if (lacks(t.text)) found = t.text;
                    continue;
                }
                if (t.kind != TokenKind::word) continue;
                const bool capitals = capital_token(t, false);
                for (std::string_view piece : split_text(t.lower, '-')) {
                    std::string w = normalize_word(remove_char(piece, '\''));
                    if (is_stop_word(w) || char_count(w) < 2) continue;
                    const bool telling = capitals || is_operation_word(w) || rare(w);
                    if (telling && lacks(w)) {
                        found = std::move(w);
                        break;
                    }
                }
            }
        }
        if (found) doubt("the question asks about '" + *found + "', which this capability does not mention");
    }

    // ---- Words that tell this capability from those of the same inputs ----

    // The model's procedure of a key: where the index puts it when the model
    // is the one the index was built from, else the first of that key.
    const ProcedureSpec* procedure_of(std::string_view key) const {
        if (auto at = index_.positions.find(key); at != index_.positions.end()) {
            const std::size_t relations = model_.relations.size();
            if (at->second >= relations && at->second - relations < model_.procedures.size()) {
                const ProcedureSpec& p = model_.procedures[at->second - relations];
                if (p.key == key) return &p;
            }
        }
        return find_procedure(model_.procedures, key);
    }

    void same_inputs() {
        const std::vector<std::string> keys = same_signature_capabilities(index_, proc_.inputs);
        if (keys.size() < 2) return;
        WordSet plain, hyphenated;
        for (const Token& t : T_) {
            if (t.kind != TokenKind::word) continue;
            std::string w = remove_char(t.lower, '\'');
            if (w.find('-') == std::string::npos)
                plain.insert(normalize_word(w));
            else
                hyphenated.insert(std::move(w));
        }
        const std::vector<LabelCandidate> own = label_candidates(proc_.name);
        std::size_t looked = 0;
        for (const std::string& key : keys) {
            if (key == proc_.key) continue;
            if (looked++ == 64) break;
            const ProcedureSpec* other = procedure_of(key);
            if (!other) continue;
            // The index holds the label words of every name it was built
            // from; a name it does not know has its words taken here.
            const auto at = index_.positions.find(std::string_view(key));
            WordSet computed;
            const WordSet* theirs = &computed;
            if (at != index_.positions.end() && at->second < index_.name_labels.size() &&
                index_.entries[at->second].name == other->name) {
                theirs = &index_.name_labels[at->second];
            } else {
                for (LabelCandidate& c : label_candidates(other->name)) computed.insert(std::move(c.word));
            }
            std::vector<const LabelCandidate*> telling;
            for (const LabelCandidate& c : own)
                if (!theirs->contains(std::string_view(c.word))) telling.push_back(&c);
            if (telling.empty()) continue;
            sort_label_candidates(telling);
            const bool said = std::any_of(telling.begin(), telling.end(), [&](const LabelCandidate* c) {
                if (!c->whole) return heard_.contains(std::string_view(c->word));
                return plain.contains(std::string_view(c->word)) || hyphenated.contains(std::string_view(*c->whole));
            });
            if (!said) {
                doubt("the question does not say '" + telling[0]->word + "', which tells this capability from " +
                      other->name);
                return;
            }
        }
    }

    // ---- The asked phrase, the fit, and asked words this capability lacks ----

    void asked_phrase_fit() {
        const auto [start, end] = request_span(T_);
        const std::size_t from =
            start < T_.size() && T_[start].kind == TokenKind::word && is_request_word(T_[start].lower) ? start + 1
                                                                                                       : start;
        AskedPhrase phrase;
        if (!asked_words(T_).empty()) phrase = asked_phrase(T_, from, end);
        if (phrase.head.empty()) doubt("the question does not say which quantity it asks for");

        WordSet asked;
        for (const std::string& w : phrase.head) add_label_word(asked, w);
        for (const std::string& w : phrase.complement) add_label_word(asked, w);

        const OutputSpec* out = target_output();
        if (reading_.target) {
            WordSet target_words;
            if (out) {
                target_words = word_set(words_of(out->meaning));
                target_words.insert(normalize_word(lower_case(out->symbol)));
            }
            const std::size_t c = count_common_words(asked, target_words);
            reading_.fit = static_cast<float>(c);
            if (*reading_.target == proc_.primary) reading_.fit += 1.5f;
            for (const InputSpec& in : proc_.inputs)
                if (count_common_words(asked, words_of_input(in)) > c) {
                    doubt("the asked quantity is the input " + in.symbol);
                    break;
                }
        }

        WordSet known = word_set(words_of(proc_.name));
        add_words(known, words_of(proc_.topic));
        for (const std::string& k : proc_.keywords) add_words(known, words_of(k));
        if (out) {
            add_words(known, words_of(out->meaning));
            const std::string symbol = lower_case(out->symbol);
            for (std::string_view piece : split_text(symbol, '_')) known.insert(normalize_word(piece));
            known.insert(normalize_word(symbol));
        }
        for (const std::string& p : phrase.head) {
            const std::string w = normalize_word(p);
            if (is_stop_word(w) || is_list_noun(w)) continue;
            if (char_count(w) < 3) {
                doubt("the asked quantity is written as the symbol '" + w + "'");
                break;
            }
            if (known.contains(std::string_view(w))) continue;
            // A hyphenated word may be new as a whole and known by its pieces.
            bool foreign = p.find('-') == std::string::npos;
            for (const std::string& piece : hyphen_pieces(p))
                foreign = foreign || (is_label_word(piece) && !known.contains(std::string_view(piece)));
            if (foreign) {
                doubt("the asked '" + w + "' is not a word of this capability");
                break;
            }
        }

        if (phrase.complement.empty()) return;
        WordSet results = word_set(words_of(proc_.name));
        for (const OutputSpec& o : proc_.outputs) {
            add_words(results, words_of(o.meaning));
            results.insert(normalize_word(lower_case(o.symbol)));
        }
        for (const InputSpec& in : proc_.inputs) add_words(results, words_of(in.meaning));
        for (const std::string& k : proc_.keywords) add_words(results, words_of(k));
        for (const std::string& q : phrase.complement)
            for (const std::string& piece : hyphen_pieces(q)) {
                if (is_stop_word(piece) || is_list_noun(piece) || results.contains(std::string_view(piece))) continue;
                doubt("the question asks about a result of '" + piece + "', which this capability does not name");
                return;
            }
    }

    const CapabilityIndex& index_;
    const Model& model_;
    const ProcedureSpec& proc_;
    std::span<const Token> T_;
    std::vector<bool> used_;
    PlacedMap placed_;
    std::vector<std::string> pieces_;  // the question's word pieces, normalised, in order
    WordSet heard_;                    // the same as a set
    float rare_ = 0.0f;                // the weight of a word found in 15 entries
    std::unordered_map<const std::string*, std::vector<std::string>> text_words_;
    std::unordered_map<const InputSpec*, WordSet> input_words_;
    Reading reading_;
};

}  // namespace

Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens) {
    return CapabilityReader(index, model, procedure, tokens).read();
}

}  // namespace kz

// The question reader's entry: a typed question to its answer record. The
// size limits come first, then the documented questions (any match decides),
// then the readings of the best-scoring capabilities, ranked and chosen by
// the close-call rules.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "internal.h"
#include "kz/ask.h"
#include "kz/num.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;
using json::Value;

namespace {

constexpr std::size_t kDocumentedMatches = 17;
constexpr std::size_t kQuestionWordForms = 60;
constexpr float kCandidateThreshold = 0.3f;
constexpr std::size_t kCandidatesRead = 12;
constexpr std::size_t kAlternatives = 4;
constexpr float kCloseCallFactor = 1.5f;
constexpr std::size_t kTraceLines = 8;
// The field weight of an output symbol that a question word names: that of
// the meanings of inputs and outputs.
constexpr float kOutputSymbolWeight = 1.5f;
// The weight of a vocabulary word that shares a question word's stem.
constexpr float kStemWeight = 0.6f;
// What each doubt about the wording takes from a reading's score.
constexpr float kSoftDoubtCost = 1.0f;
// What each input still missing, each value left unplaced and each doubt
// about the values takes from it.
constexpr float kMissingCost = 2.0f;
// The least share of a complete reading's score at which a reading naming
// the asked result, that only lacks values, asks for them instead.
constexpr float kNamedResultShare = 0.7f;
// The least share of the best incomplete reading's score at which one whose
// method the question calls by its proper name says what to give instead.
constexpr float kCalledByNameShare = 0.5f;

constexpr const char* kFormMessage =
    "This documented question is not answered by the package: see the capability's guide for what it computes.";

// Words that turn the meaning of what follows, compared with the word pieces
// of the question (so "counter-clockwise" is found as "clockwise").
constexpr std::array<std::string_view, 27> kNegationWords = {"no",         "not",           "nor",
                                                             "cant",       "dont",          "isnt",
                                                             "wont",       "omit",          "never",
                                                             "arent",      "except",        "ignore",
                                                             "rather",     "cannot",        "doesnt",
                                                             "without",    "neither",       "instead",
                                                             "neglect",    "ignoring",      "shouldnt",
                                                             "omitting",   "excluding",     "clockwise",
                                                             "neglecting", "anticlockwise", "counterclockwise"};

// One documented question that the typed question matches, with the values
// it placed.
struct FormMatch {
    const DocumentedQuestion* doc = nullptr;
    PlacedValues values;
};

bool keyed(const FormMatch& m) { return !m.doc->key.empty(); }

std::string signature(const FormMatch& m) { return keyed(m) ? m.doc->key : "!" + m.doc->outcome; }

bool same_values(const PlacedValues& a, const PlacedValues& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !json_equal(input_value_json(a[i].second), input_value_json(b[i].second)))
            return false;
    return true;
}

// Every match has this key, this target and these values.
bool same_form_reading(const std::vector<const FormMatch*>& matches, const std::string& key,
                       const std::optional<std::string>& target, const PlacedValues& values) {
    return std::all_of(matches.begin(), matches.end(), [&](const FormMatch* m) {
        return m->doc->key == key && m->doc->target == target && same_values(m->values, values);
    });
}

// The reading of a keyed match; the target is the output the whole question
// asks for when the model has the procedure.
Reading form_reading(const Model& model, const FormMatch& m, std::span<const Token> tokens) {
    Reading r;
    r.key = m.doc->key;
    r.placed = m.values;
    r.target = m.doc->target;
    if (const ProcedureSpec* p = find_procedure(model.procedures, r.key)) r.target = find_asked_output(*p, tokens);
    return r;
}

Value with_form_reading(Value record) {
    record.set("reading", Value::string("form"));
    return record;
}

Value keyless_refusal(const FormMatch& m) {
    return with_form_reading(
        refusal_record(m.doc->outcome.empty() ? "UNRECOGNIZED_FORMAT" : m.doc->outcome, kFormMessage));
}

std::vector<std::string> sorted_signatures(const std::vector<FormMatch>& matches) {
    std::vector<std::string> out;
    for (const FormMatch& m : matches) out.push_back(signature(m));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Value form_path(const Model& model, const std::vector<FormMatch>& matches, std::span<const Token> core,
                std::span<const Token> tokens) {
    std::vector<const FormMatch*> keyed_matches, keyless;
    for (const FormMatch& m : matches) (keyed(m) ? keyed_matches : keyless).push_back(&m);

    // A question that matches solved and refused forms alike: the run of the
    // solved forms' capability decides when it ends as the refused forms say.
    if (!keyed_matches.empty() && !keyless.empty()) {
        const std::string& x = keyless.front()->doc->outcome;
        const bool one_outcome =
            std::all_of(keyless.begin(), keyless.end(), [&](const FormMatch* m) { return m->doc->outcome == x; });
        const FormMatch& first = *keyed_matches.front();
        if (one_outcome && !x.empty() && x != "SOLVED" &&
            same_form_reading(keyed_matches, first.doc->key, first.doc->target, first.values)) {
            Value record = answer_record(model, form_reading(model, first, tokens), "form", Value::array());
            if (const Value* outcome = record.find("outcome");
                outcome && outcome->is_string() && outcome->as_string() == x)
                return record;
        }
    }

    const std::vector<std::string> signatures = sorted_signatures(matches);
    const auto agrees = [](const FormMatch& a, const FormMatch& b) {
        return a.doc->key == b.doc->key && a.doc->outcome == b.doc->outcome && a.doc->target == b.doc->target &&
               same_values(a.values, b.values);
    };
    const auto answer_match = [&](const FormMatch& m) -> std::optional<Value> {
        if (keyed(m)) return answer_record(model, form_reading(model, m, tokens), "form", Value::array());
        return std::nullopt;
    };

    // The documented question written word for word decides.
    if (signatures.size() > 1) {
        std::vector<const FormMatch*> exact;
        for (const FormMatch& m : matches) {
            const auto& doc_tokens = m.doc->tokens;
            if (doc_tokens.size() != core.size()) continue;
            bool same = true;
            for (std::size_t i = 0; same && i < core.size(); ++i) same = doc_tokens[i].text == core[i].text;
            if (same) exact.push_back(&m);
        }
        if (!exact.empty() &&
            std::all_of(exact.begin(), exact.end(), [&](const FormMatch* m) { return agrees(*exact.front(), *m); })) {
            const FormMatch& first = *exact.front();
            if (auto record = answer_match(first)) return *std::move(record);
            if (!first.doc->outcome.empty() && first.doc->outcome != "SOLVED") return keyless_refusal(first);
        }
    }

    if (signatures.size() == 1) {
        const FormMatch& first = matches.front();
        const bool agree = std::all_of(matches.begin(), matches.end(), [&](const FormMatch& m) {
            return m.doc->target == first.doc->target && same_values(m.values, first.values);
        });
        if (agree) {
            if (auto record = answer_match(first)) return *std::move(record);
            return keyless_refusal(first);
        }
    }

    Value record = refusal_record("AMBIGUOUS",
                                  "This question matches documented questions of different capabilities, or reads "
                                  "its values differently: choose one.");
    std::vector<std::string> keys;
    for (const std::string& s : signatures)
        if (s.empty() || s.front() != '!') keys.push_back(s);
    record.set("alternatives", alternatives_json(model, keys));
    return with_form_reading(std::move(record));
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + quoted(texts[i]);
    return out + "]";
}

std::string padded(std::string text, std::size_t width, bool left) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return left ? text + pad : pad + text;
}

std::vector<std::string> all_doubts(const Reading& r) {
    std::vector<std::string> out = r.doubts;
    out.insert(out.end(), r.soft_doubts.begin(), r.soft_doubts.end());
    return out;
}

// One line per reading, at most 8, on standard error, when KZ_ASK_DEBUG is
// exactly "1".
void trace(const std::vector<Reading>& readings) {
    const char* flag = std::getenv("KZ_ASK_DEBUG");
    if (!flag || std::strcmp(flag, "1") != 0) return;
    for (std::size_t i = 0; i < readings.size() && i < kTraceLines; ++i) {
        const Reading& r = readings[i];
        std::array<char, 64> buf{};
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), r.score, std::chars_format::fixed, 3);
        const std::string score = res.ec == std::errc() ? std::string(buf.data(), res.ptr) : "nan";
        const std::string line = padded(r.key, 40, true) + " score " + padded(score, 7, false) + " complete " +
                                 (r.clean() ? "true" : "false") + " needs " + quoted_list(r.needs) + " unread " +
                                 std::to_string(r.unread) + " doubt " + quoted_list(all_doubts(r)) + " target " +
                                 (r.target ? "Some(" + quoted(*r.target) + ")" : "None") + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

// The question does not say which result of the capability it asks: no
// asked output, or one chosen among several the question does not tell.
bool result_unsaid(const Reading& r) {
    const auto unsaid = [](const std::string& d) {
        return d == "the question does not name a result this capability gives" || d.starts_with("the result is the '");
    };
    return !r.target || std::any_of(r.doubts.begin(), r.doubts.end(), unsaid) ||
           std::any_of(r.soft_doubts.begin(), r.soft_doubts.end(), unsaid);
}

// Two words of one stem: a common beginning of at least four letters that
// leaves at most two of the shorter word ("stable" and "stability",
// "controllable" and "controllability").
bool same_stem(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n >= 4 && std::min(a.size(), b.size()) - n <= 2;
}

// The verdict of a procedure that the question's words name: a true-or-false
// or worded output whose symbol shares a stem with one of them ("is it
// stable?" names `stable` and `stability`, "controllability of" names
// `controllable`).
const OutputSpec* named_verdict(const ProcedureSpec& p, const std::vector<std::string>& words) {
    for (const OutputSpec& o : p.outputs) {
        if (o.kind != "boolean" && o.kind != "text") continue;
        const std::string symbol = lower_case(o.symbol);
        if (symbol.find('_') != std::string::npos) continue;
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return same_stem(w, symbol); }))
            return &o;
    }
    return nullptr;
}

// The placed values of two readings are the same, in order, whatever the
// inputs are named ("coefficients" of one test, "den" of the other).
bool same_placed_values(const Reading& a, const Reading& b) {
    if (a.placed.size() != b.placed.size()) return false;
    for (std::size_t i = 0; i < a.placed.size(); ++i)
        if (!json_equal(input_value_json(a.placed[i].second), input_value_json(b.placed[i].second))) return false;
    return true;
}

// The reference and every alternative give one verdict from the same values:
// they read the same values on the same inputs and ask the same
// true-or-false output, or they read the same values and each has a verdict
// the question's words name. The reading that answers is returned: a
// true-or-false verdict before a worded one, then the one the pack lists
// first (the textbook test before its variants).
const Reading* same_verdict(const Model& model, const Reading& reference, const std::vector<std::string>& alternatives,
                            const std::vector<Reading>& readings, const std::vector<std::string>& words) {
    if (!reference.target) return nullptr;
    const ProcedureSpec* p = find_procedure(model.procedures, reference.key);
    if (!p) return nullptr;
    const auto boolean = [&](const ProcedureSpec& proc) {
        return std::any_of(proc.outputs.begin(), proc.outputs.end(),
                           [&](const OutputSpec& o) { return o.symbol == *reference.target && o.kind == "boolean"; });
    };
    // The same true-or-false target from the same inputs.
    bool same_target = boolean(*p);
    // A verdict each names from the same values.
    const OutputSpec* own = named_verdict(*p, words);
    bool named = own != nullptr;
    std::vector<std::pair<const Reading*, const OutputSpec*>> twins = {{&reference, own}};
    for (const std::string& key : alternatives) {
        const auto r = std::find_if(readings.begin(), readings.end(), [&](const Reading& x) { return x.key == key; });
        const ProcedureSpec* q = find_procedure(model.procedures, key);
        if (r == readings.end() || !q || !r->clean() || !same_placed_values(*r, reference)) return nullptr;
        bool same_inputs = true;
        for (std::size_t i = 0; i < r->placed.size(); ++i)
            same_inputs &= r->placed[i].first == reference.placed[i].first;
        same_target = same_target && same_inputs && r->target == reference.target && boolean(*q);
        const OutputSpec* verdict = named_verdict(*q, words);
        named = named && verdict;
        twins.emplace_back(&*r, verdict);
    }
    if (!same_target && !named) return nullptr;
    const auto order = [&](const std::string& key) {
        for (std::size_t i = 0; i < model.procedures.size(); ++i)
            if (model.procedures[i].key == key) return i;
        return model.procedures.size();
    };
    const auto worded = [&](const OutputSpec* o) { return !same_target && o && o->kind != "boolean"; };
    const std::pair<const Reading*, const OutputSpec*>* first = &twins.front();
    for (const auto& t : twins) {
        if (worded(t.second) != worded(first->second)) {
            if (!worded(t.second)) first = &t;
            continue;
        }
        if (order(t.first->key) < order(first->first->key)) first = &t;
    }
    return first->first;
}

// The proper names in a capability's name, normalised: its words that begin
// with a capital and hold a piece that is no English word ("Ziegler-Nichols",
// "Cohen-Coon", "SIMC", "Kalman", "Tustin"), each as its pieces.
std::vector<std::vector<std::string>> proper_names(std::string_view name) {
    std::vector<std::vector<std::string>> out;
    for (std::string_view word : split_text(name, ' ')) {
        while (!word.empty() && std::string_view("(),:").find(word.front()) != std::string_view::npos)
            word.remove_prefix(1);
        while (!word.empty() && std::string_view("(),:").find(word.back()) != std::string_view::npos)
            word.remove_suffix(1);
        if (word.ends_with("'s")) word.remove_suffix(2);
        if (word.empty() || !std::isupper(static_cast<unsigned char>(word.front()))) continue;
        std::vector<std::string> pieces;
        bool proper = false;
        for (std::string_view piece : split_text(word, '-')) {
            const std::string lower = lower_case(piece);
            if (lower.empty()) continue;
            proper = proper || !is_english_word(lower);
            pieces.push_back(normalize_word(lower));
        }
        if (proper) out.push_back(std::move(pieces));
    }
    return out;
}

// The question says one of the capability's proper names, whole or as its
// pieces ("Ziegler-Nichols", "Ziegler Nichols", "ZN").
bool says_proper_name(const Model& model, const std::string& key, const std::vector<std::string>& words) {
    const auto said = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    for (const std::vector<std::string>& pieces : proper_names(capability_name_kind(model, key).name)) {
        std::string whole;
        for (const std::string& p : pieces) whole += (whole.empty() ? "" : "-") + p;
        if (said(normalize_word(whole)) || said(whole) || std::all_of(pieces.begin(), pieces.end(), said)) return true;
    }
    return false;
}

// The question says one of the capability's proper names of a method or a
// person ("Cohen-Coon", "Tustin", "SIMC"), each piece four letters or more:
// an acronym of a quantity ("DC", "PID", "LQR") names no method.
bool says_method_name(const Model& model, const std::string& key, const std::vector<std::string>& words) {
    const auto said = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    for (const std::vector<std::string>& pieces : proper_names(capability_name_kind(model, key).name)) {
        if (std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return char_count(p) < 4; })) continue;
        std::string whole;
        for (const std::string& p : pieces) whole += (whole.empty() ? "" : "-") + p;
        if (said(normalize_word(whole)) || said(whole) || std::all_of(pieces.begin(), pieces.end(), said)) return true;
    }
    return false;
}

// Every one of the method names is a piece of one of the capability's own
// proper names ("Routh" of "Routh-Hurwitz").
bool names_piece_of(const Model& model, const std::string& key, const std::vector<std::string>& names) {
    if (names.empty()) return false;
    const auto pieces_of = proper_names(capability_name_kind(model, key).name);
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) {
        return std::any_of(pieces_of.begin(), pieces_of.end(), [&](const std::vector<std::string>& pieces) {
            return pieces.size() > 1 && std::find(pieces.begin(), pieces.end(), n) != pieces.end();
        });
    });
}

// The proper names of a method or a person in the capability's name (each
// piece four letters or more) that the question says, whole or as all its
// pieces.
std::vector<std::string> said_method_names(const Model& model, const std::string& key,
                                           const std::vector<std::string>& words) {
    const auto said = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    std::vector<std::string> out;
    for (const std::vector<std::string>& pieces : proper_names(capability_name_kind(model, key).name)) {
        if (std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return char_count(p) < 4; })) continue;
        std::string whole;
        for (const std::string& p : pieces) whole += (whole.empty() ? "" : "-") + p;
        if (said(normalize_word(whole)) || said(whole) || std::all_of(pieces.begin(), pieces.end(), said))
            out.push_back(whole);
    }
    return out;
}

// The best reading, other than `front` and within its share of `front`'s
// score, of the one method the question calls by its proper name; none when
// it calls several. The reaction-curve and ultimate-gain tables are both
// Ziegler-Nichols's: one method of two capabilities, of which a complete
// reading goes before a stronger one that lacks values ("an FOPDT model K =
// 1.5, tau = 20 s, theta = 2 s" is read by the reaction curve, not by the
// tuning from a transfer function it does not write).
const Reading* reading_of_called_method(const Model& model, const std::vector<Reading>& readings, const Reading& front,
                                        const std::vector<std::string>& words) {
    const Reading* called = nullptr;
    std::vector<std::string> name;
    for (const Reading& r : readings) {
        if (r.key == front.key || r.score < kCalledByNameShare * front.score) continue;
        const std::vector<std::string> said = said_method_names(model, r.key, words);
        if (said.empty()) continue;
        if (called && said != name) return nullptr;
        if (!called) {
            called = &r;
            name = said;
        } else if (!called->clean() && r.clean()) {
            called = &r;
        }
    }
    return called;
}

// The capability's name holds a proper name of a method or a person (pieces
// of four letters or more) and the question says no piece of any of them:
// "Ziegler-Nichols PI" says nothing of Cohen-Coon or SIMC, "Kalman gain"
// says a piece of Kalman-Bucy.
bool other_method_named(const Model& model, const std::string& key, const std::vector<std::string>& words) {
    const auto said = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    bool named = false;
    for (const std::vector<std::string>& pieces : proper_names(capability_name_kind(model, key).name)) {
        if (std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return char_count(p) < 4; })) continue;
        named = true;
        std::string whole;
        for (const std::string& p : pieces) whole += (whole.empty() ? "" : "-") + p;
        if (said(normalize_word(whole)) || said(whole) || std::any_of(pieces.begin(), pieces.end(), said)) return false;
    }
    return named;
}

// Of readings that come close, the one clean reading whose capability the
// question calls by its proper name while it names none of the others
// ("classic Ziegler-Nichols PID numbers" from a gain, a dead time and a
// time constant is not Cohen-Coon's table): a method said by name is the
// method asked.
const Reading* called_by_name(const Model& model, const std::vector<const Reading*>& close,
                              const std::vector<std::string>& words) {
    const Reading* called = nullptr;
    for (const Reading* r : close) {
        if (!r || !says_proper_name(model, r->key, words)) continue;
        if (called) return nullptr;
        called = r;
    }
    return called && called->clean() ? called : nullptr;
}

// Of readings that come close, the one clean reading whose capability's name
// holds a word the question says (or a word of its stem) that the names of
// the others lack, while the question says no such word of theirs:
// "cascading a compensator with the plant" is the series (cascade)
// connection, not the feedback loop or the parallel sum the same two
// functions also fit; "the usual 4/(zeta*wn) rule of thumb" is the rule, not
// the exact settling time. A question that turns its meaning with a negation
// ("not the rule of thumb") is left to the close call.
const Reading* called_by_name_word(const Model& model, const std::vector<const Reading*>& close,
                                   const std::vector<std::string>& words) {
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return among(w, kNegationWords); }))
        return nullptr;
    // A word of many capabilities' names ("step", "response", "transfer")
    // tells none apart: only one of at most three names counts.
    std::unordered_map<std::string, std::size_t> name_count;
    for (const ProcedureSpec& p : model.procedures) {
        WordSet seen;
        for (const LabelCandidate& c : label_candidates(p.name))
            if (seen.insert(c.word).second) ++name_count[c.word];
    }
    // A word that says what a value given is ("plant", "process", "initial
    // state", "dead time") describes the question's values, not the method
    // asked: a word of an input's meaning of any close capability counts
    // for none.
    WordSet input_words;
    for (const Reading* r : close) {
        if (!r) return nullptr;
        if (const ProcedureSpec* p = find_procedure(model.procedures, r->key))
            for (const InputSpec& in : p->inputs)
                for (const LabelCandidate& c : label_candidates(in.meaning)) input_words.insert(c.word);
    }
    std::vector<std::vector<std::string>> names;
    // Every word of each name: a word is a name's own only while no other
    // close name holds it or a word of its stem, however common that word
    // ("stable" of one name is shared by "closed-loop stability" of another).
    std::vector<std::vector<std::string>> full_names;
    for (const Reading* r : close) {
        std::vector<std::string> name;
        std::vector<std::string>& full = full_names.emplace_back();
        for (const LabelCandidate& c : label_candidates(capability_name_kind(model, r->key).name)) {
            full.push_back(c.word);
            if (name_count[c.word] <= 3 && !input_words.contains(std::string_view(c.word)) && !is_stop_word(c.word))
                name.push_back(c.word);
        }
        names.push_back(std::move(name));
    }
    const auto stem_of = [](const std::string& a, const std::string& b) { return a == b || same_stem(a, b); };
    const Reading* called = nullptr;
    for (std::size_t i = 0; i < close.size(); ++i) {
        const bool says_own = std::any_of(names[i].begin(), names[i].end(), [&](const std::string& w) {
            const bool shared =
                std::any_of(full_names.begin(), full_names.end(), [&](const std::vector<std::string>& other) {
                    return &other != &full_names[i] &&
                           std::any_of(other.begin(), other.end(), [&](const std::string& o) { return stem_of(o, w); });
                });
            return !shared &&
                   std::any_of(words.begin(), words.end(), [&](const std::string& q) { return stem_of(q, w); });
        });
        if (!says_own) continue;
        if (called) return nullptr;
        called = close[i];
    }
    return called && called->clean() ? called : nullptr;
}

// Of readings that come close, the one clean reading that puts only plain
// numbers on inputs that take numbers, while each other one takes the same
// question's numbers as a 1 x 1 matrix or a one-entry vector: a question
// written in scalars ("x[k+1] = 0.9 x[k] + w, var(v) = 1") asks the
// capability made for scalars, not the general one for matrices.
const Reading* scalar_twin(const Model& model, const std::vector<const Reading*>& close) {
    const auto type_of = [&](const Reading& r, const std::string& symbol) -> std::string {
        const ProcedureSpec* p = find_procedure(model.procedures, r.key);
        if (!p) return {};
        for (const InputSpec& in : p->inputs)
            if (in.symbol == symbol) return in.type;
        return {};
    };
    const auto one_entry = [](const InputValue& v) {
        const auto* j = std::get_if<InputValue::Json>(&v.value);
        if (!j || !j->v.is_array() || j->v.items().size() != 1) return false;
        const json::Value& first = j->v.items().front();
        return !first.is_array() || first.items().size() == 1;
    };
    const Reading* scalar = nullptr;
    for (const Reading* r : close) {
        if (!r || r->placed.empty()) return nullptr;
        bool lists = false, single = false;
        for (const auto& [symbol, value] : r->placed) {
            const std::string type = type_of(*r, symbol);
            if (type != "matrix" && type != "vector") continue;
            lists = true;
            single = single || one_entry(value);
        }
        if (!lists) {
            if (scalar) return nullptr;
            scalar = r;
        } else if (!single) {
            return nullptr;
        }
    }
    return scalar && scalar->clean() ? scalar : nullptr;
}

// The words the question asks with that the capability's texts do not
// hold.
std::vector<std::string> foreign_asked_words(const Reading& r) {
    std::vector<std::string> out;
    constexpr std::string_view head = "the asked '";
    constexpr std::string_view tail = "' is not a word of this capability";
    for (const std::string& d : r.soft_doubts)
        if (d.starts_with(head) && d.ends_with(tail))
            out.push_back(d.substr(head.size(), d.size() - head.size() - tail.size()));
    return out;
}

// A result of the reading's capability is named by each of the words: its
// meaning holds the word or a word of its stem ("crossover" of the
// "gain-crossover frequency").
bool results_hold_words(const Model& model, const Reading& r, const std::vector<std::string>& words) {
    const ProcedureSpec* p = find_procedure(model.procedures, r.key);
    if (!p || words.empty()) return false;
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return std::any_of(p->outputs.begin(), p->outputs.end(), [&](const OutputSpec& o) {
            for (const LabelCandidate& c : label_candidates(o.meaning))
                if (c.word == w || same_stem(c.word, w)) return true;
            return false;
        });
    });
}

// The question asks with a word the capability's texts do not hold.
bool asks_foreign_word(const Reading& r) {
    return std::any_of(r.soft_doubts.begin(), r.soft_doubts.end(), [](const std::string& d) {
        return d.starts_with("the asked '") && d.ends_with("' is not a word of this capability");
    });
}

// A reading that names the asked result without a doubt, read every value
// and only lacks inputs.
bool names_asked_result(const Reading& r) {
    return r.target && r.doubts.empty() && r.soft_doubts.empty() && r.unread == 0 && !r.needs.empty();
}

// The words of the reading's result the question says short of the
// result's noun: "phase" of "phase margin in degrees" (the head of its
// meaning's asked phrase, "margin" last). Empty when the question says the
// noun, or none of the head.
std::vector<std::string> words_short_of_noun(const Model& model, const Reading& r,
                                             const std::vector<std::string>& words) {
    const auto head = target_meaning_words(model.procedures, r);
    const auto said = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    if (!head || said(head->back())) return {};
    std::vector<std::string> out;
    for (const std::string& w : *head)
        if (said(w)) out.push_back(w);
    return out;
}

// The question says the whole head of the reading's result's meaning, and
// in it the given words ("phase" of "phase in degrees").
bool says_result_with(const Model& model, const Reading& r, const std::vector<std::string>& words,
                      const std::vector<std::string>& within) {
    const auto head = target_meaning_words(model.procedures, r);
    if (!head) return false;
    const auto in = [](const std::vector<std::string>& list, const std::string& w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    return std::all_of(head->begin(), head->end(), [&](const std::string& w) { return in(words, w); }) &&
           std::all_of(within.begin(), within.end(), [&](const std::string& w) { return in(*head, w); });
}

bool is_relation_key(const Model& model, std::string_view key) {
    return std::any_of(model.relations.begin(), model.relations.end(),
                       [&](const RelationSpec& r) { return r.key == key; });
}

// An "AMBIGUOUS" record: the close call's message, no "answer".
Value close_call(Value record, std::string message) {
    record.set("outcome", Value::string("AMBIGUOUS"));
    auto& members = record.members();
    std::erase_if(members, [](const json::Member& m) { return m.first == "answer"; });
    record.set("message", Value::string(std::move(message)));
    return record;
}

// The asked result of an answered record: its value and unit.
std::optional<std::pair<Value, std::string>> asked_result(const Value& record) {
    const Value* outcome = record.find("outcome");
    const Value* target = record.find("target");
    const Value* answer = record.find("answer");
    if (!outcome || !outcome->is_string() || outcome->as_string() != "SOLVED" || !target || !target->is_string() ||
        !answer || !answer->is_object())
        return std::nullopt;
    const Value* values = answer->find("values");
    if (!values || !values->is_array()) return std::nullopt;
    for (const Value& v : values->items()) {
        if (!v.is_array() || v.items().size() != 3 || !v.items()[0].is_string() || !v.items()[2].is_string()) continue;
        if (v.items()[0].as_string() == target->as_string()) return std::pair(v.items()[1], v.items()[2].as_string());
    }
    return std::nullopt;
}

// Two answered results are one: the same unit and the same number to
// within rounding, or the same value.
bool same_result(const std::pair<Value, std::string>& a, const std::pair<Value, std::string>& b) {
    if (a.second != b.second) return false;
    const std::optional<double> x = json_number_value(a.first), y = json_number_value(b.first);
    if (x && y)
        return std::isfinite(*x) && std::isfinite(*y) &&
               std::abs(*x - *y) <= 1e-9 * std::max(std::abs(*x), std::abs(*y));
    return json_equal(a.first, b.first);
}

// Complete readings the question does not tell apart whose results for
// what it asks are one quantity with one value in one unit ("bandwidth of 1/(0.2s+1)" is
// 5 rad/s as the bandwidth of a transfer function and of a first-order
// lag): the answer is that value whichever is meant, so the first's
// record (already made, naming the others) answers. Different values stay
// a close call, which then uses the same record.
bool results_agree(const Model& model, const Reading& first, const Value& record,
                   const std::vector<const Reading*>& others) {
    if (others.empty() || !first.clean() || !first.target) return false;
    // The results are one quantity: one symbol, or one meaning in words
    // (a value that happens to match another quantity's is no agreement).
    const auto words = target_meaning_words(model.procedures, first);
    for (const Reading* r : others) {
        if (!r || !r->clean() || !r->target) return false;
        if (*r->target != *first.target && (!words || words != target_meaning_words(model.procedures, *r)))
            return false;
    }
    const auto mine = asked_result(record);
    if (!mine) return false;
    for (const Reading* r : others) {
        const auto theirs = asked_result(answer_record(model, *r, "reader", Value::array()));
        if (!theirs || !same_result(*mine, *theirs)) return false;
    }
    return true;
}

// The vocabulary words a word not in the vocabulary may stand for: the
// search's forms (words it begins, one or two typing errors) and the words
// that share its stem ("settles" for "settling", "controllable" for
// "controllability").
// The vocabulary words a word may stand for by its beginning or a typing
// error, each worked out once per question: the prefilter and the
// correction of the question's words both look them up.
using TypedForms = std::unordered_map<std::string, std::vector<WordForm>, TextHash, std::equal_to<>>;

const std::vector<WordForm>& typed_forms(const CapabilityIndex& index, const std::string& word, TypedForms& memo) {
    if (const auto it = memo.find(std::string_view(word)); it != memo.end()) return it->second;
    return memo.emplace(word, word_forms(index.vocabulary, word, false)).first->second;
}

// Two neighbouring letters typed in each other's place ("stabel", "sytem",
// "overhsoot"): the one vocabulary word a swap of them makes, for a word of
// plain letters that the language does not know as written. Only asked of a
// word no single edit makes a vocabulary word of.
std::optional<std::string> swapped_letters_word(const CapabilityIndex& index, const std::string& word) {
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }) || is_english_word(word))
        return std::nullopt;
    std::optional<std::string> swapped;
    for (std::size_t j = 0; j + 1 < word.size(); ++j) {
        if (word[j] == word[j + 1]) continue;
        std::string w = word;
        std::swap(w[j], w[j + 1]);
        if (!std::binary_search(index.vocabulary.begin(), index.vocabulary.end(), w)) continue;
        if (swapped) return std::nullopt;
        swapped = std::move(w);
    }
    return swapped;
}

std::vector<WordForm> unknown_word_forms(const CapabilityIndex& index, const std::string& word, TypedForms& memo) {
    std::vector<WordForm> forms = typed_forms(index, word, memo);
    if (forms.empty() && char_count(word) >= 5)
        if (std::optional<std::string> swapped = swapped_letters_word(index, word))
            forms.push_back({*std::move(swapped), 0.65f});
    // How steep a curve is, is its slope ("how steeply does y(t) start").
    if ((word == "steep" || word == "steeply" || word == "steepness") && index.idf.contains(std::string_view("slope")))
        forms.push_back({"slope", kStemWeight});
    static constexpr std::array<std::string_view, 13> kSuffixes = {
        "ability", "ations", "ation", "ably", "able", "ised", "ized", "ing", "ise", "ize", "ed", "es", "e"};
    for (std::string_view suffix : kSuffixes) {
        if (!word.ends_with(suffix) || char_count(word) < suffix.size() + 5) continue;
        const std::string stem = word.substr(0, word.size() - suffix.size());
        const auto first = std::lower_bound(index.vocabulary.begin(), index.vocabulary.end(), stem);
        for (auto it = first; it != index.vocabulary.end() && it->starts_with(stem); ++it)
            if (std::none_of(forms.begin(), forms.end(), [&](const WordForm& f) { return f.word == *it; }))
                forms.push_back({*it, kStemWeight});
        break;
    }
    return forms;
}

// The question's word forms for the prefilter: each content word, and for
// a word the index does not know the words it may stand for; two words
// written apart that the index knows as one ("band width").
// `core_values` are the values of `core` (question_values of it).
Query prefilter_query(const CapabilityIndex& index, std::span<const Token> core, const QuestionValues& core_values,
                      TypedForms& memo) {
    WordSet seen;
    // The imaginary unit of a complex number ("-2 + 3j") is part of a value,
    // not a word of the question.
    std::vector<Token> words(core.begin(), core.end());
    for (const WrittenComplex& c : core_values.complexes)
        for (std::size_t k = c.begin; k < c.end && k < words.size(); ++k)
            if (words[k].kind == TokenKind::word) words[k].kind = TokenKind::symbol;
    Query query = question_word_forms(words, seen, kQuestionWordForms);
    for (QueryToken& token : query) {
        const std::string word = token.front().word;
        if (index.idf.contains(std::string_view(word)) || char_count(word) < 4) continue;
        for (WordForm& f : unknown_word_forms(index, word, memo)) token.push_back(std::move(f));
    }
    for (std::size_t k = 0; k + 1 < core.size() && query.size() < kQuestionWordForms; ++k) {
        if (core[k].kind != TokenKind::word || core[k + 1].kind != TokenKind::word) continue;
        const std::string joined = normalize_word(core[k].lower + core[k + 1].lower);
        if (index.idf.contains(std::string_view(joined)) && !word_set_insert(seen, joined))
            query.push_back({WordForm{joined, 1.0f}});
    }
    return query;
}

// The question's tokens with each word that the index does not know, and
// that is a verb whose "-ing" form it knows or one or two typing errors from
// exactly one word it knows best, written as that word ("setling time" reads
// as "settling time").
std::vector<Token> corrected_tokens(const CapabilityIndex& index, std::span<const Token> tokens, TypedForms& memo) {
    std::vector<Token> out(tokens.begin(), tokens.end());
    for (std::size_t k = 0; k < out.size(); ++k) {
        Token& t = out[k];
        if (t.kind != TokenKind::word || char_count(t.lower) < 4 || t.lower.find('-') != std::string::npos) continue;
        // A word of four letters is read only for a typing error, and only as
        // typed in lower case ("eror"): one with a capital is a name ("July"
        // is no "jury").
        const bool short_word = char_count(t.lower) == 4;
        if (short_word && t.text != t.lower) continue;
        // A word before a counted noun counts it ("a double integrator").
        if (counted_noun_at(out, k + 1)) continue;
        // A word that combines or scales quantities ("the square of the
        // natural frequency", "double the peak time", "the gain is doubled")
        // is no verb form of another word.
        if (scales_or_combines(out, k)) continue;
        const std::string word = normalize_word(remove_char(t.lower, '\''));
        if (is_stop_word(word) || matrix_description_word(t.lower) || index.idf.contains(std::string_view(word)) ||
            index.symbol_keys.contains(std::string_view(symbol_key(t.text))) || read_written_unit(t.text))
            continue;
        // A verb the index knows as its "-ing" form ("to settle" of
        // "settling time").
        std::string gerund = word.ends_with('e') ? word.substr(0, word.size() - 1) + "ing" : word + "ing";
        // A past participle the index knows as its "-ing" form ("prewarped"
        // of "prewarping").
        if (word.ends_with("ed") && !index.idf.contains(std::string_view(gerund)))
            gerund = word.substr(0, word.size() - 2) + "ing";
        if (!short_word && index.idf.contains(std::string_view(gerund))) {
            t.lower = gerund;
            t.text = std::move(gerund);
            continue;
        }
        // A verb in "-ize" whose noun in "-ization" the index knows
        // ("discretize", "discretized" of "discretization"), never the
        // shorter word a typing error would make of it ("discrete").
        bool as_noun = false;
        for (std::string_view ending : {"ize", "ise", "ized", "ised"}) {
            if (!word.ends_with(ending)) continue;
            std::string noun = word.substr(0, word.size() - ending.size() + 2) + "ation";
            if (!index.idf.contains(std::string_view(noun))) break;
            t.lower = noun;
            t.text = std::move(noun);
            as_noun = true;
            break;
        }
        if (as_noun) continue;
        // Any other verb in "-ize" or "-ise" that the language knows is meant
        // as written: "stabilize" says what a controller does, and no
        // "stability" or "minimum" the noun it shares a stem with names.
        bool verb = false;
        for (std::string_view ending : {"ize", "ized", "izes", "izing", "ise", "ised", "ises", "ising"}) {
            if (!word.ends_with(ending) || word.size() < ending.size() + 4) continue;
            std::string american = word.substr(0, word.size() - ending.size()) + "iz" + std::string(ending.substr(2));
            verb = is_english_word(american) || is_english_word(word);
            break;
        }
        if (verb) continue;
        const std::vector<WordForm>& forms = typed_forms(index, word, memo);
        if (forms.empty()) {
            if (std::optional<std::string> swapped = swapped_letters_word(index, word)) {
                t.lower = *swapped;
                t.text = std::move(*swapped);
            }
            continue;
        }
        if (forms.empty() || forms[0].weight > 0.65f) continue;  // no typing error, or a prefix
        if (forms.size() > 1 && forms[1].weight == forms[0].weight) continue;
        // A word of the language is meant as written ("minimum" is no
        // "maximum", "settings" no "settling"), unless the vocabulary's word
        // is another form of it ("observable" of "observability").
        if ((is_english_word(remove_char(t.lower, '\'')) || is_english_word(word)) && !same_stem(word, forms[0].word))
            continue;
        // A short word that loses a letter is more often another word
        // ("raise" is no "rise").
        if (forms[0].word.size() < word.size() && char_count(word) < 8) continue;
        t.lower = forms[0].word;
        t.text = forms[0].word;
    }
    return out;
}

// The abbreviations engineers write, and the words they stand for; an
// abbreviation is matched as written (capitals as capitals) unless `any_case`.
struct Abbreviation {
    std::string_view text;
    std::string_view words;
    bool any_case = false;
};
constexpr auto kAbbreviations = std::to_array<Abbreviation>({
    {"PM", "phase margin", true},
    {"GM", "gain margin", true},
    {"OS", "overshoot"},
    {"BW", "bandwidth", true},
    {"TF", "transfer function"},
    {"CL", "closed-loop", true},
    {"OL", "open-loop", true},
    {"RHP", "right half plane", true},
    {"LHP", "left half plane", true},
    {"e_ss", "steady-state error"},
    {"ess", "steady-state error", true},
    {"FOPDT", "first-order-plus-dead-time", true},
    {"ZOH", "zero-order hold", true},
    {"FOH", "first-order hold", true},
    {"ZN", "Ziegler-Nichols"},
    {"Tu", "ultimate period"},
    {"Tcr", "ultimate period"},
    {"Pcr", "ultimate period"},
    {"Kcr", "ultimate gain"},
    {"Kv", "ramp static error constant"},
    {"Ka", "parabola static error constant"},
    {"Tp", "peak time"},
    {"Tr", "rise time"},
    {"Mp", "peak overshoot"},
    {"Ms", "peak sensitivity"},
    {"xi", "zeta"},
    {"ξ", "zeta"},
    {"freq", "frequency", true},
    {"fb", "feedback"},
    {"neg", "negative", true},  // "neg fb", "neg. feedback": the sign of the loop
    {"FVT", "final value theorem", true},
    {"IVT", "initial value theorem", true},
    {"KF", "Kalman filter"},
    // The algebraic Riccati equations, written in capitals ("dare", "care"
    // are words).
    {"DARE", "discrete Riccati equation"},
    {"CARE", "continuous-time Riccati equation"},
    {"comp", "compensator"},
    {"bwd", "backward", true},
    {"fwd", "forward", true},
    {"mag", "magnitude", true},
    {"pt", "point"},
    {"pts", "points"},
    {"eig", "eigenvalues"},
    {"eigs", "eigenvalues"},
    {"lyap", "Lyapunov", true},
    {"ctrb", "controllability", true},
    {"obsv", "observability", true},
    {"zpk", "zero pole gain", true},
    {"std", "standard", true},
    {"actual", "exact", true},   // "the actual settling time", against a rule's estimate
    {"exactly", "exact", true},  // "the settling time exactly", "after exactly what time"
    {"Ts", ""},                  // by context: a sampling period or a settling time
});

// Words that make a question discrete: "Ts" is then its sampling period.
bool discrete_word(const Token& t) {
    static constexpr std::array<std::string_view, 15> kWords = {
        "zoh",        "foh",        "tustin",         "discrete",       "discrete-time",
        "discretize", "discretise", "discretization", "discretisation", "sampled",
        "sampling",   "euler",      "bilinear",       "digital",        "z"};
    return t.kind == TokenKind::word && among(t.lower, kWords);
}

// "zero-order hold", "first order hold": a hold, which samples.
bool order_hold(std::span<const Token> tokens) {
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
        if (tokens[k].lower.ends_with("order") && tokens[k + 1].lower == "hold") return true;
    return false;
}

// A time unit written after a number: "s", "sec", "min", "seconds".
bool time_unit_word(std::string_view lower) {
    static constexpr std::array<std::string_view, 12> kWords = {"s",   "sec",  "secs",   "second",  "seconds", "ms",
                                                                "min", "mins", "minute", "minutes", "h",       "hours"};
    return among(lower, kWords);
}

// "lag" at `k` followed by a time ("lag 2 s", "lag of 5 s", "lag = 3 min")
// in a question that also states a time constant and names no dead time
// or delay of its own.
bool reaction_curve_lag(std::span<const Token> tokens, std::size_t k) {
    std::size_t v = k + 1;
    if (v < tokens.size() && (tokens[v].lower == "of" || tokens[v].text == "=" || tokens[v].text == ":")) ++v;
    if (v + 1 >= tokens.size() || tokens[v].kind != TokenKind::number || !time_unit_word(tokens[v + 1].lower))
        return false;
    bool time_constant = false;
    for (std::size_t j = 0; j < tokens.size(); ++j) {
        const std::string_view w = tokens[j].lower;
        if (w == "dead" || w == "delay" || w == "deadtime" || w.starts_with("dead-")) return false;
        if (w == "tau" || w == "τ" || (w == "time" && j + 1 < tokens.size() && tokens[j + 1].lower == "constant"))
            time_constant = true;
    }
    return time_constant;
}

// The question speaks of the peaks of an oscillation, their decay or the
// cycles between them.
bool speaks_of_peaks(std::span<const Token> tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        const std::string_view w = t.lower;
        return w.starts_with("peak") || w.starts_with("overshoot") || w.starts_with("cycle") ||
               w.starts_with("decrement") || w == "successive" || w == "decay";
    });
}

// The tokens from tokens[k] that write an input held at a constant from
// time 0: "u[k] = 1", "u[k] = 1 for k >= 0", "u(k) = 2 for all k", "u(t) =
// 1 for t >= 0"; their number, or 0. With round brackets the time must be
// said, since "u(t) = 1" alone may be an input's value at one time.
// The tokens of a transfer function's name written as the ratio of its
// output and input signals at k ("Y/R", "C(s)/R(s)"), or 0: the output Y
// or C over the reference R or the input U, each maybe with its variable in
// parentheses. A ratio of other signals ("X/U" of a state, "E/R" of the
// error) asks a transfer function of its own, and a ratio that goes on into
// a formula or an equation is no such name.
std::size_t signal_ratio_name(std::span<const Token> tokens, std::size_t k) {
    const auto signal = [&](std::size_t at, std::string_view letters) -> std::size_t {
        if (at >= tokens.size()) return 0;
        const Token& t = tokens[at];
        if (t.kind != TokenKind::word || t.text.size() != 1 || letters.find(t.text[0]) == std::string_view::npos)
            return 0;
        if (at + 3 < tokens.size() && tokens[at + 1].text == "(" && !tokens[at + 1].space_before &&
            (tokens[at + 2].lower == "s" || tokens[at + 2].lower == "z") && tokens[at + 3].text == ")")
            return 4;
        return 1;
    };
    if (k > 0 && tokens[k - 1].kind == TokenKind::symbol && tokens[k - 1].text != "(" && tokens[k - 1].text != ",")
        return 0;
    const std::size_t first = signal(k, "YC");
    if (first == 0 || k + first >= tokens.size() || tokens[k + first].text != "/") return 0;
    const std::size_t second = signal(k + first + 1, "RU");
    if (second == 0) return 0;
    const std::size_t n = first + 1 + second;
    if (k + n < tokens.size()) {
        const Token& next = tokens[k + n];
        if (next.kind == TokenKind::number || next.kind == TokenKind::list) return 0;
        if (next.kind == TokenKind::symbol && next.text != "?" && next.text != "." && next.text != "," &&
            next.text != ")" && next.text != ":" && next.text != ";")
            return 0;
    }
    return n;
}

// The tokens of a precision asked for the answer at k ("to 2 decimals",
// "to 3 decimal places", "to 3 d.p.", "to 4 sig figs", "to 5 significant
// digits"), or 0.
std::size_t precision_words(std::span<const Token> tokens, std::size_t k) {
    if (tokens[k].lower != "to" || k + 2 >= tokens.size() || tokens[k + 1].kind != TokenKind::number) return 0;
    const double digits = tokens[k + 1].value;
    if (!(digits >= 1.0 && digits <= 15.0) || digits != std::floor(digits)) return 0;
    static constexpr std::array<std::string_view, 12> kWords = {"decimal", "decimals", "place",       "places",
                                                                "dp",      "sig",      "figs",        "figures",
                                                                "digits",  "digit",    "significant", "sf"};
    std::size_t j = k + 2;
    // "d.p." and "s.f." are read as letters and stops.
    if (j + 3 < tokens.size() && (tokens[j].lower == "d" || tokens[j].lower == "s") && tokens[j + 1].text == "." &&
        (tokens[j + 2].lower == "p" || tokens[j + 2].lower == "f") && tokens[j + 3].text == ".")
        return j + 4 - k;
    while (j < tokens.size() && among(tokens[j].lower, kWords)) ++j;
    return j > k + 2 ? j - k : 0;
}

// The tokens of a loop's characteristic equation written with the names of
// its functions at k ("1 + K G(s) = 0", "1+KG(s)H(s)=0", "1 + L(s) = 0"), or
// 0: it says which loop the question is about, and its 1 and 0 are no values.
std::size_t loop_equation_words(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    if (tokens[k].kind != TokenKind::number || tokens[k].value != 1.0 || k + 1 >= n || tokens[k + 1].text != "+")
        return 0;
    const auto name = [](const Token& t) {
        return t.kind == TokenKind::word && t.text.size() <= 3 &&
               std::all_of(t.text.begin(), t.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    std::size_t j = k + 2;
    bool function = false;
    while (j < n && name(tokens[j])) {
        ++j;
        if (j + 2 < n && tokens[j].text == "(" && (tokens[j + 1].lower == "s" || tokens[j + 1].lower == "z") &&
            tokens[j + 2].text == ")") {
            j += 3;
            function = true;
        }
        if (j < n && (tokens[j].text == "*" || tokens[j].text == "\u00b7")) ++j;
    }
    if (!function || j + 1 >= n || tokens[j].text != "=" || tokens[j + 1].kind != TokenKind::number ||
        tokens[j + 1].value != 0.0)
        return 0;
    return j + 2 - k;
}

// A sentence after the question that only says how to write the answer
// ("Give it in rad/s.", "Express your answer in degrees, please.", "Round to
// 3 decimals.", "Answer in Hz."), read from its first token k. Its end, and
// the spans of its unit requests ("in rad/s"), which belong to the asked
// result; precision and "as a fraction" say nothing the reading uses.
struct FormatRequest {
    std::size_t end = 0;
    std::vector<std::pair<std::size_t, std::size_t>> units;
};

std::optional<FormatRequest> format_request_sentence(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    const auto ends = [&](std::size_t j) {
        return j >= n || tokens[j].text == "." || tokens[j].text == "?" || tokens[j].text == "!";
    };
    if (k < 2 || !ends(k - 1)) return std::nullopt;
    static constexpr std::array<std::string_view, 13> kVerbs = {"give",   "express", "state", "report", "write",
                                                                "quote",  "present", "round", "answer", "provide",
                                                                "return", "show",    "put"};
    static constexpr std::array<std::string_view, 4> kPronouns = {"it", "this", "that", "them"};
    static constexpr std::array<std::string_view, 6> kDeterminers = {"the", "your", "my", "all", "each", "final"};
    static constexpr std::array<std::string_view, 6> kNouns = {"answer",  "answers", "result",
                                                               "results", "value",   "values"};
    static constexpr std::array<std::string_view, 5> kAs = {"fraction", "percentage", "percent", "decimal", "number"};
    const auto is = [&](std::size_t j, std::string_view w) { return j < n && tokens[j].lower == w; };
    std::size_t j = k;
    if (is(j, "please")) ++j;
    if (j >= n || !among(tokens[j].lower, kVerbs)) return std::nullopt;
    ++j;
    if (j < n && among(tokens[j].lower, kPronouns)) {
        ++j;
    } else {
        std::size_t d = j;
        while (d < n && d < j + 2 && among(tokens[d].lower, kDeterminers)) ++d;
        if (d < n && among(tokens[d].lower, kNouns))
            j = d + 1;
        else if (d > j)
            return std::nullopt;
    }
    FormatRequest request;
    bool said = false;
    while (!ends(j)) {
        if (is(j, ",") || is(j, "and") || is(j, "please")) {
            ++j;
            continue;
        }
        if (const std::size_t p = precision_words(tokens, j); p > 0) {
            j += p;
            said = true;
            continue;
        }
        if (is(j, "as") && (is(j + 1, "a") || is(j + 1, "an")) && j + 2 < n && among(tokens[j + 2].lower, kAs)) {
            j += 3;
            said = true;
            continue;
        }
        if (is(j, "in")) {
            std::size_t u = j + 1;
            while (u < n && u < j + 6 && !ends(u) && tokens[u].kind != TokenKind::number && !is(u, ",") &&
                   !is(u, "and") && !is(u, "please") && !is(u, "to") && !is(u, "as"))
                ++u;
            if (u == j + 1) return std::nullopt;
            request.units.emplace_back(j, u);
            j = u;
            said = true;
            continue;
        }
        return std::nullopt;
    }
    if (!said) return std::nullopt;
    request.end = j < n ? j + 1 : j;
    return request;
}

std::size_t constant_input_words(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    const auto is = [&](std::size_t j, std::string_view text) { return j < n && tokens[j].lower == text; };
    if (!(is(k, "u") || is(k, "r"))) return 0;
    // "[k]" is one token; "(t)" three.
    const bool square = is(k + 1, "[k]") || is(k + 1, "[n]");
    const std::string time = square ? tokens[k + 1].lower.substr(1, 1) : k + 2 < n ? tokens[k + 2].lower : "";
    const std::size_t sign = square ? k + 2 : k + 4;
    if (!square && (!is(k + 1, "(") || (time != "k" && time != "n" && time != "t") || !is(k + 3, ")"))) return 0;
    if (!is(sign, "=") || sign + 1 >= n || tokens[sign + 1].kind != TokenKind::number ||
        !std::isfinite(tokens[sign + 1].value) || tokens[sign + 1].value <= 0)
        return 0;
    std::size_t end = sign + 2;
    // The time it holds from: "for k >= 0", "for all k", "(k ≥ 0)".
    const auto from_zero = [&](std::size_t j) -> std::size_t {
        const bool paren = is(j, "(");
        std::size_t at = j + (paren ? 1 : is(j, "for") ? 1 : 0);
        if (at == j) return 0;
        if (is(at, "all") || is(at, "every")) {
            if (!is(at + 1, time)) return 0;
            at += 2;
        } else {
            if (!is(at, time) || !is(at + 1, ">") || !is(at + 2, "=") || !is(at + 3, "0")) return 0;
            at += 4;
        }
        if (paren) {
            if (!is(at, ")")) return 0;
            ++at;
        }
        return at - j;
    };
    const std::size_t condition = from_zero(end);
    if (condition == 0 && !square) return 0;
    end += condition;
    // The value ends there: no term of an expression follows.
    if (end < n && (tokens[end].kind == TokenKind::number || tokens[end].text == "+" || tokens[end].text == "-" ||
                    tokens[end].text == "*" || tokens[end].text == "/" || tokens[end].text == "^"))
        return 0;
    return end - k;
}

// The frequency where the gain has fallen 3 dB, or to half its power, is
// the -3 dB bandwidth. At tokens[k] it is written "-3 dB frequency", "3dB
// point", "3 dB bandwidth", "half-power frequency", "half power point"; in
// a question that has already named a frequency it is also "3 dB down
// (from DC)", "within 3 dB of the DC gain" or "3 dB below the DC gain".
// The number of tokens the words take, or 0. "3 dB down at 5 rad/s" names
// no frequency before it and gives a value, no bandwidth asked.
std::size_t bandwidth_words(std::span<const Token> tokens, std::size_t k) {
    const auto word_at = [&](std::size_t j, std::initializer_list<std::string_view> words) {
        return j < tokens.size() && tokens[j].kind == TokenKind::word &&
               std::find(words.begin(), words.end(), tokens[j].lower) != words.end();
    };
    const auto point_at = [&](std::size_t j) { return word_at(j, {"frequency", "freq", "point", "bandwidth"}); };
    std::size_t after = 0;
    if (word_at(k, {"half-power"}))
        after = k + 1;
    else if (word_at(k, {"half"}) && word_at(k + 1, {"power"}))
        after = k + 2;
    else if (tokens[k].kind == TokenKind::number && std::fabs(tokens[k].value) == 3.0 && word_at(k + 1, {"db"}))
        after = k + 2;
    if (after == 0) return 0;
    if (point_at(after)) return after + 1 - k;
    if (tokens[k].kind != TokenKind::number) return 0;
    const bool frequency_before =
        std::any_of(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k),
                    [](const Token& t) { return t.lower == "frequency" || t.lower == "freq"; });
    const bool within = k > 0 && tokens[k - 1].lower == "within";
    if (!frequency_before || !(within || word_at(after, {"down", "below"}))) return 0;
    // The level it is measured from goes with it: "from DC", "of the DC
    // gain", "below the DC value".
    std::size_t end = after + (within ? 0 : 1);
    if (word_at(end, {"from", "of", "below"})) {
        std::size_t j = end + 1;
        if (word_at(j, {"the", "its"})) ++j;
        if (word_at(j, {"dc", "low-frequency", "static"})) {
            ++j;
            if (word_at(j, {"gain", "value", "level", "magnitude"})) ++j;
            end = j;
        }
    }
    return end - k;
}

// The doubt of a reading that answers the gain of a function where the
// question asks the gain at the limit of the loop's stability.
constexpr std::string_view kStabilityLimitDoubt =
    "the question asks the gain at the limit of stability, no gain of the function written";

// Words the capabilities' texts hold that belong to mathematics at large or
// to everyday writing, and name nothing of the field alone: a question of
// these words and unknown ones only, with no value of the field, is outside
// the model ("the square root of 2", "is the integral of x e^(-x) equal to
// 1", "a positive value at an 8 % rate").
constexpr std::array<std::string_view, 63> kGeneralWords = {
    "square",   "squared",  "squaring", "root",     "sqrt",     "integral",   "integrate",  "derivative",
    "sin",      "cos",      "exp",      "log",      "ln",       "log10",      "sum",        "equal",
    "right",    "left",     "end",      "next",     "positive", "negative",   "rate",       "number",
    "true",     "one",      "two",      "half",     "times",    "plus",       "total",      "new",
    "previous", "later",    "last",     "long",     "small",    "smallest",   "compare",    "check",
    "change",   "increase", "case",     "general",  "simple",   "problem",    "among",      "below",
    "infinity", "infinite", "interval", "triangle", "parabola", "arithmetic", "multiplied", "multiplication",
    "division", "fraction", "power",    "formula",  "solution", "equation",   "first"};

// Words of the field that everyday writing uses in another sense ("the
// speed of sound", "a gain on my shares", "a plant in the garden", "what is
// pi"): a question whose only words of the field are these, beside words
// the model does not know, and which gives no value, is outside the model.
constexpr std::array<std::string_view, 20> kEverydaySenseWords = {
    "pi",    "speed",  "speeds",   "gain",     "gains",      "plant",  "plants", "state", "states",   "step",
    "steps", "filter", "feedback", "transfer", "controller", "margin", "pole",   "sound", "response", "order"};

// Words before a result set aside that name none ("not the plain matrix").
constexpr std::array<std::string_view, 10> kFillers = {"the",   "a",        "an",     "its",    "their",
                                                       "plain", "ordinary", "simple", "normal", "usual"};

// The words an abbreviation written as `t` stands for ("GM" for "gain
// margin"), or none.
std::optional<std::string_view> abbreviated_words(const Token& t) {
    for (const Abbreviation& x : kAbbreviations)
        if (x.text == t.text || (x.any_case && t.lower.size() == x.text.size() && lower_case(x.text) == t.lower))
            return x.words;
    return std::nullopt;
}

// A result, method or variant named only to be set beside the asked one:
// "the controllability Gramian, not the rank matrix", "Observer, not state
// feedback:", "The H2 norm -- not the peak gain", "Not the Gramian, just
// the controllability matrix", "settling time to 5 % (not 2 %)", "H2 norm
// rather than the H-infinity norm of ...", "Tustin instead of zero-order
// hold:", "I don't want the 10-90 rise time;". The "not"
// opens its clause, follows a comma or dash, or opens a group in
// parentheses; "rather than" and "instead of" may stand anywhere, and "I
// don't want" opens its clause. The words after it up to the clause's end
// are a few words of the field's vocabulary, or the percentages that name
// a variant ("not 0-100 %", "5 %, not 2 %", "rather than the 2 % one").
// Their words would count for the result ruled out and the negation would
// raise a doubt in the asked one: each reading then tells whether the
// words name it or the result it gives. A clause that holds another value
// ("not more than 10 %", "not 0.5 s"), a word of the user's own knowing
// ("not sure how to get it") or a property a system has or lacks ("not
// controllable", "not minimum phase") turns the meaning, and an estimate
// set aside ("not the rule of thumb") is read where the results are
// ranked. The range [begin, end) of tokens to drop, or nothing.
// `named` receives the range of the words set aside themselves.
std::optional<std::pair<std::size_t, std::size_t>> ruled_out_result(
    const CapabilityIndex& index, std::span<const Token> tokens, std::size_t k,
    std::pair<std::size_t, std::size_t>* named_range = nullptr) {
    static constexpr std::array<std::string_view, 14> kProperties = {
        "stable",   "unstable", "sure",   "minimum", "nonminimum", "zero",   "positive",
        "negative", "real",     "proper", "causal",  "damped",     "enough", "needed"};
    const auto clause_mark = [&](std::size_t j) {
        static constexpr std::array<std::string_view, 9> kMarks = {",", ".", ":",      ";",     "?",
                                                                   "!", "-", "\u2014", "\u2013"};
        return j < tokens.size() && tokens[j].kind == TokenKind::symbol && among(tokens[j].text, kMarks);
    };
    const auto word_at = [&](std::size_t j) {
        return j < tokens.size() && tokens[j].kind == TokenKind::word ? remove_char(tokens[j].lower, '\'')
                                                                      : std::string();
    };
    const auto opens_clause = [&](std::size_t j) { return j == 0 || clause_mark(j - 1) || tokens[j - 1].text == "("; };
    const std::string_view first = tokens[k].lower;
    if (first != "not" && first != "rather" && first != "instead" && first != "dont" && first != "don't" &&
        first != "skip" && first != "forget" && first != "ignore")
        return std::nullopt;
    const std::string negation = word_at(k);
    // How the set-aside words are introduced: after "not" that opens a
    // clause or follows a comma, in a group "(not ...)", after "rather
    // than" or "instead of", or after "I don't want".
    enum class Form { opens, contrasts, group, turns_from, unwanted };
    Form form = Form::opens;
    std::size_t from = k + 1;
    std::size_t begin = k;
    if ((negation == "rather" && word_at(k + 1) == "than") || (negation == "instead" && word_at(k + 1) == "of")) {
        form = Form::turns_from;
        from = k + 2;
    } else if ((negation == "dont" && word_at(k + 1) == "want") ||
               (negation == "not" && k > 0 && word_at(k - 1) == "do" && word_at(k + 1) == "want")) {
        std::size_t subject = negation == "dont" ? k : k - 1;
        if (subject == 0 || (word_at(subject - 1) != "i" && word_at(subject - 1) != "we") || !opens_clause(subject - 1))
            return std::nullopt;
        form = Form::unwanted;
        begin = subject - 1;
        from = k + 2;
    } else if (negation == "skip" || negation == "forget" || negation == "ignore") {
        // "Skip the Gramian, just the matrix": the verb opens the clause set
        // aside, and the clause after it must say what is asked instead.
        if (k != 0 && !clause_mark(k - 1)) return std::nullopt;
    } else if (negation == "not") {
        const auto sets_beside = [&](std::size_t j) {
            return tokens[j].text == "," || tokens[j].text == ";" || tokens[j].text == "-" ||
                   tokens[j].text == "\u2014" || tokens[j].text == "\u2013";
        };
        if (k > 0 && tokens[k - 1].text == "(") {
            form = Form::group;
            begin = k - 1;
        } else if (k > 0 && clause_mark(k - 1) && sets_beside(k - 1)) {
            form = Form::contrasts;
        } else if (k > 1 && (word_at(k - 1) == "and" || word_at(k - 1) == "but") &&
                   tokens[k - 2].kind == TokenKind::word) {
            // "the gain margin and not the phase margin", "K but not L".
            form = Form::contrasts;
        } else if (k != 0 && !clause_mark(k - 1)) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // "rather than the H-infinity norm of G": the words set aside end
    // before what the result is of.
    static constexpr std::array<std::string_view, 8> kOfWhat = {"of",   "for",  "with",  "on",
                                                                "when", "from", "using", "please"};
    const auto between_numbers = [&](std::size_t j) {
        return j > 0 && j + 1 < tokens.size() && tokens[j].text == "-" && tokens[j - 1].kind == TokenKind::number &&
               tokens[j + 1].kind == TokenKind::number;
    };
    // "Not the phase margin but the gain margin": "but" sets the asked
    // result beside the one before it.
    const auto closes = [&](std::size_t j) {
        return j >= tokens.size() || (clause_mark(j) && !between_numbers(j)) || tokens[j].text == ")" ||
               ((form == Form::turns_from || form == Form::contrasts) && among(word_at(j), kOfWhat)) ||
               (form == Form::opens && word_at(j) == "but");
    };
    std::size_t end = from;
    bool named = false;
    bool numbers = false;
    for (; end < tokens.size() && end < from + 8 && !closes(end); ++end) {
        const Token& t = tokens[end];
        // A percentage or a pair of them names a variant ("0-100 %", "2 %",
        // "10 to 90 %"); "-" between two numbers ends no clause.
        if (t.kind == TokenKind::number) {
            numbers = true;
            continue;
        }
        if (t.text == "%" || between_numbers(end)) continue;
        // "not Tustin (bilinear):": the words in brackets after a name are
        // its other name.
        if (t.text == "(" && named && end + 2 < tokens.size() && tokens[end + 1].kind == TokenKind::word &&
            tokens[end + 2].text == ")") {
            end += 2;
            continue;
        }
        if (t.kind != TokenKind::word) return std::nullopt;
        if (among(t.lower, kFillers) || t.lower == "percent") continue;
        // "the exact one", "the discrete one": the word before "one" names
        // the variant.
        if (t.lower == "one" || t.lower == "ones") continue;
        const std::string w = normalize_word(t.lower);
        if (among(t.lower, kProperties) || among(w, kProperties) || t.lower.ends_with("able") ||
            t.lower.ends_with("ible") || (!index.idf.contains(std::string_view(w)) && !abbreviated_words(t)))
            return std::nullopt;
        named = true;
    }
    // A number in the words set aside is a percentage, or one of a pair
    // that names a variant: "not 0.5 s" states a value.
    for (std::size_t j = from; numbers && j < end; ++j) {
        if (tokens[j].kind != TokenKind::number) continue;
        const bool percent = j + 1 < end && (tokens[j + 1].text == "%" || tokens[j + 1].lower == "percent");
        const bool pair_first = j + 2 < end && (tokens[j + 1].text == "-" || tokens[j + 1].lower == "to") &&
                                tokens[j + 2].kind == TokenKind::number;
        const bool pair_second = j >= from + 2 && (tokens[j - 1].text == "-" || tokens[j - 1].lower == "to") &&
                                 tokens[j - 2].kind == TokenKind::number;
        if (!percent && !pair_first && !pair_second) return std::nullopt;
        named = true;
    }
    if (!named || (end < tokens.size() && !closes(end))) return std::nullopt;
    if (form == Form::group && (end >= tokens.size() || tokens[end].text != ")")) return std::nullopt;
    if (form == Form::unwanted && end < tokens.size() && tokens[end].text != "," && tokens[end].text != ";" &&
        tokens[end].text != ":" && tokens[end].text != ".")
        return std::nullopt;
    // A clause that opens with "not" is set beside the one after it only
    // where that one says so: "Not the Gramian, just the matrix", "not the
    // peak gain but the H2 norm". "Not the Gramian?" asks.
    static constexpr std::array<std::string_view, 7> kInstead = {"just",    "but",    "only",  "rather",
                                                                 "instead", "simply", "merely"};
    const bool but_after = end < tokens.size() && word_at(end) == "but";
    // "Not ZOH: Tustin of 1/(s+1)": opening the question, the colon sets
    // the asked one after it.
    const bool colon_after =
        end < tokens.size() && tokens[end].text == ":" && (k == 0 || is_sentence_end(tokens[k - 1]));
    if (form == Form::opens && !but_after && !colon_after &&
        (end + 1 >= tokens.size() || tokens[end].text != "," || tokens[end + 1].kind != TokenKind::word ||
         !among(tokens[end + 1].lower, kInstead)))
        return std::nullopt;
    for (const auto& [first, last] : named_formulas(tokens))
        if (first < end && last > k) return std::nullopt;
    if (named_range) *named_range = {from, end};
    // The mark before a contrast goes with it ("Observer: A = ..."); the one
    // after a clause that opens with "not" or "I don't want" does, and the
    // group's closing bracket goes with the group.
    if (form == Form::contrasts) {
        std::size_t first = k - 1;
        while (first > 0 && tokens[first].text == "-" && tokens[first - 1].text == "-") --first;
        return std::pair{first, end};
    }
    if (form == Form::group) return std::pair{begin, end + 1};
    if (form == Form::turns_from) return std::pair{begin, end};
    return std::pair{
        begin, end < tokens.size() && (tokens[end].text == "," || tokens[end].text == ";" || but_after || colon_after)
                   ? end + 1
                   : end};
}

// The words and percentages a clause sets aside, as the readings compare
// them: words in their normal form without fillers, numbers without sign
// ("0-100 %" is 0 and 100), the words as written for the message, and the
// negation that introduced them.
struct SetAside {
    std::vector<std::string> words;
    std::vector<std::string> numbers;
    std::string said;
    std::string negation;
};

SetAside set_aside_words(std::span<const Token> tokens, std::size_t k, std::pair<std::size_t, std::size_t> named) {
    SetAside out;
    out.negation = remove_char(tokens[k].lower, '\'');
    if (out.negation == "dont") out.negation = "don't";
    for (std::size_t j = named.first; j < named.second && j < tokens.size(); ++j) {
        const Token& t = tokens[j];
        if (!out.said.empty() && t.space_before) out.said += ' ';
        out.said += t.text;
        if (t.kind == TokenKind::number) out.numbers.push_back(remove_char(t.text, '-'));
        if (t.kind != TokenKind::word || among(t.lower, kFillers) || t.lower == "one" || t.lower == "ones" ||
            t.lower == "percent")
            continue;
        // "not GM" sets aside the gain margin.
        if (const auto words = abbreviated_words(t)) {
            for (std::string_view w : split_text(*words, ' ')) out.words.push_back(normalize_word(lower_case(w)));
            continue;
        }
        out.words.push_back(normalize_word(t.lower));
    }
    // The article is no word of the result: "sets aside the DC gain".
    if (out.said.starts_with("the ")) out.said.erase(0, 4);
    return out;
}

// What the words set aside are to one reading: the result it gives or its
// capability itself ("not the DC gain" to a reading that answers the DC
// gain, "not forward Euler" to forward Euler), another result of its
// capability or another capability ("not the DC gain" to one that answers
// the final value, "not 0-100 %" to the 10-90 % rise time), or nothing the
// reader can tell ("not 20 %" of an overshoot states a value).
enum class AsideVerdict { own, other, unread };

AsideVerdict aside_verdict(const ProcedureSpec& p, const ProcedureWords& words, const Reading& r,
                           const SetAside& aside) {
    const auto holds = [&](std::string_view text, std::string_view symbol) {
        const auto held_words = text_words(text);
        const std::vector<std::string>& in_text = *held_words;
        const std::string key = normalize_word(lower_case(symbol));
        const bool all_words = std::all_of(aside.words.begin(), aside.words.end(), [&](const std::string& w) {
            return w == key || std::find(in_text.begin(), in_text.end(), w) != in_text.end();
        });
        if (!all_words) return false;
        const auto held_tokens = text_tokens(text);
        const std::vector<Token>& text_tokens_ = *held_tokens;
        return std::all_of(aside.numbers.begin(), aside.numbers.end(), [&](const std::string& n) {
            return std::any_of(text_tokens_.begin(), text_tokens_.end(), [&](const Token& t) {
                return t.kind == TokenKind::number && remove_char(t.text, '-') == n;
            });
        });
    };
    bool asked = false;
    bool sibling = false;
    for (const OutputSpec& o : p.outputs)
        if (holds(o.meaning, o.symbol)) (r.target && *r.target == o.symbol ? asked : sibling) = true;
    if (asked) return AsideVerdict::own;
    // With no result asked the one shown could be the one set aside.
    if (sibling) return r.target ? AsideVerdict::other : AsideVerdict::unread;
    if (!aside.numbers.empty()) {
        // A variant an input chooses ("settling band: 2% (default) or 5%")
        // that the reading placed from the question's other words.
        const bool chosen = std::any_of(p.inputs.begin(), p.inputs.end(), [&](const InputSpec& in) {
            return holds(in.meaning, in.symbol) &&
                   std::any_of(r.placed.begin(), r.placed.end(), [&](const auto& v) { return v.first == in.symbol; });
        });
        return chosen ? AsideVerdict::other : AsideVerdict::unread;
    }
    const bool names_capability = std::all_of(aside.words.begin(), aside.words.end(), [&](const std::string& w) {
        return words.name_words.contains(std::string_view(w));
    });
    return names_capability ? AsideVerdict::own : AsideVerdict::other;
}

// A substitution for s written in z and the sampling period: "s -> (z-1)/(Tz)",
// "s = (z - 1)/T", "s ← 2/T (z-1)/(z+1)". The end of its tokens and its
// text without blanks and products, in lower case, or nothing.
std::optional<std::pair<std::size_t, std::string>> substitution_at(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    if (k + 2 >= n || tokens[k].lower != "s" || tokens[k].kind != TokenKind::word) return std::nullopt;
    // Not "G(s) = ...": the s opens the substitution.
    if (k > 0 && tokens[k - 1].text == "(") return std::nullopt;
    std::size_t j = k + 1;
    if (tokens[j].text == "=" || tokens[j].text == "\u2190" || tokens[j].text == "\u2192" || tokens[j].text == "\u2248")
        ++j;
    else if (tokens[j].text == "-" && tokens[j + 1].text == ">" && !tokens[j + 1].space_before)
        j += 2;
    else
        return std::nullopt;
    std::string compact;
    bool z = false;
    bool period = false;
    for (; j < n; ++j) {
        const Token& t = tokens[j];
        if (t.kind == TokenKind::word) {
            if (t.lower != "z" && t.lower != "t" && t.lower != "tz" && t.lower != "zt") break;
            z = z || t.lower != "t";
            period = period || t.lower != "z";
            compact += t.lower == "zt" ? "tz" : t.lower;
        } else if (t.kind == TokenKind::number) {
            compact += t.text;
        } else if (t.text == "(" || t.text == ")" || t.text == "-" || t.text == "+" || t.text == "/" || t.text == "^") {
            compact += t.text;
        } else if (t.text != "*" && t.text != "\u00b7") {
            break;
        }
    }
    // The substitution ends its clause or comes before a word ("s -> (z-1)/T
    // at T = 0.05 s").
    if (!z || !period) return std::nullopt;
    if (j < n && tokens[j].kind != TokenKind::word && !is_sentence_end(tokens[j]) && tokens[j].text != "," &&
        tokens[j].text != ";" && tokens[j].text != ":")
        return std::nullopt;
    // "(T z)" and "(z T)" are one product.
    for (std::size_t at = compact.find("(zt)"); at != std::string::npos; at = compact.find("(zt)"))
        compact.replace(at, 4, "(tz)");
    return std::pair{j, compact};
}

// Token k is a term of a bracket beside "/" that holds a sum, "Ts" of
// "(1 + Ts)/(1 + αTs)" or "(Ts + 1)/(0.1Ts + 1)": a letter written against
// the variable s in a network's formula.
bool network_term(std::span<const Token> tokens, std::size_t k) {
    const auto mark = [&](std::size_t j, std::string_view m) {
        return tokens[j].kind == TokenKind::symbol && tokens[j].text == m;
    };
    std::size_t open = k, close = k;
    bool sum = false;
    for (std::size_t j = k; j-- > 0 && k - j <= 6;) {
        if (mark(j, "(")) {
            open = j;
            break;
        }
        if (mark(j, ")") || is_sentence_end(tokens[j])) return false;
        sum = sum || mark(j, "+") || mark(j, "-");
    }
    for (std::size_t j = k + 1; j < tokens.size() && j - k <= 6; ++j) {
        if (mark(j, ")")) {
            close = j;
            break;
        }
        if (mark(j, "(") || is_sentence_end(tokens[j])) return false;
        sum = sum || mark(j, "+") || mark(j, "-");
    }
    if (open == k || close == k || !sum) return false;
    return (open > 0 && mark(open - 1, "/")) || (close + 1 < tokens.size() && mark(close + 1, "/"));
}

// The question's tokens with each abbreviation written as its words ("PM"
// as "phase margin", "%OS" as "percent overshoot", "ss error" as
// "steady-state error"); an abbreviation that a value is given to and that
// is an input's symbol stays.
// The position of an abbreviation in the table (its size when it has none).
std::size_t entry_of(std::string_view text) {
    return static_cast<std::size_t>(std::find_if(kAbbreviations.begin(), kAbbreviations.end(),
                                                 [&](const Abbreviation& x) { return x.text == text; }) -
                                    kAbbreviations.begin());
}

Token made_token(std::string_view text, TokenKind kind, bool space_before);

// The samples back of an error a PID run in samples names by when it was
// made, and the tokens that name it from `k`: "current error" (0), "previous
// error", "last error" (1), "error two samples ago" (2). Nothing for other
// words.
std::optional<std::pair<int, std::size_t>> error_by_sample(std::span<const Token> tokens, std::size_t k) {
    const auto at = [&](std::size_t j) { return j < tokens.size() ? std::string_view(tokens[j].lower) : ""; };
    if (at(k + 1) == "error") {
        if (among(at(k), {"current", "present", "latest", "newest"})) return std::pair(0, std::size_t{2});
        if (among(at(k), {"previous", "last", "prior", "preceding"})) return std::pair(1, std::size_t{2});
    }
    if (at(k) != "error") return std::nullopt;
    // "error one sample ago", "the error from two samples back".
    std::size_t j = k + 1;
    if (at(j) == "from") ++j;
    int back = 0;
    if (among(at(j), {"one", "a", "1"}) && among(at(j + 1), {"sample", "step"})) back = 1;
    if (among(at(j), {"two", "2"}) && among(at(j + 1), {"samples", "steps"})) back = 2;
    if (back == 0 || !among(at(j + 2), {"ago", "back", "earlier", "before"})) return std::nullopt;
    return std::pair(back, j + 3 - k);
}

std::vector<Token> expand_abbreviations(const CapabilityIndex& index, std::span<const Token> tokens) {
    // The abbreviations in lower case, lowered once rather than for every
    // word compared with them.
    // The first entry of each, by its lower case for those of any case and
    // as written for the others, made once.
    using FirstAt = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;
    static const std::pair<FirstAt, FirstAt> first_entries = [] {
        std::pair<FirstAt, FirstAt> out;
        for (std::size_t k = 0; k < kAbbreviations.size(); ++k) {
            const Abbreviation& x = kAbbreviations[k];
            if (x.any_case)
                out.first.try_emplace(lower_case(x.text), k);
            else
                out.second.try_emplace(std::string(x.text), k);
        }
        return out;
    }();
    const FirstAt& first_any_case = first_entries.first;
    const FirstAt& first_as_written = first_entries.second;
    static const std::size_t os_at = entry_of("OS");
    static const std::size_t tf_at = entry_of("TF");
    const bool discrete = std::any_of(tokens.begin(), tokens.end(), discrete_word) || order_hold(tokens);
    // The coefficients of a PID run in samples: the PID named with a
    // discrete word or its incremental (velocity) form, and a word of a
    // coefficient ("weight", "multiplies") asked. The error itself asked
    // ("what is the previous error?") is no coefficient.
    const auto any_of_words = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const Token& t) { return among(t.lower, words); });
    };
    const bool pid_in_samples = any_of_words({"pid"}) &&
                                (discrete || any_of_words({"incremental", "velocity", "velocity-form"})) &&
                                any_of_words({"coefficient", "coefficients", "weight", "weights", "multiplies",
                                              "multiplied", "multiply", "multiplier", "factor"});
    std::vector<Token> out;
    out.reserve(tokens.size() + 8);
    const auto add_words = [&](std::string_view words, bool space_before) {
        for (std::string_view w : split_text(words, ' ')) {
            Token t;
            t.text = std::string(w);
            t.lower = lower_case(t.text);
            t.value = std::nan("");
            t.space_before = space_before;
            t.kind = TokenKind::word;
            out.push_back(std::move(t));
            space_before = true;
        }
    };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        // "20x(s+2)", "(s+1) x (s+3)": an "x" typed for a product between a
        // gain or a factor and a factor in s or z. "-2x(t)" is a state.
        if (t.lower == "x" && !out.empty() && k + 2 < tokens.size() && tokens[k + 1].text == "(" &&
            (tokens[k + 2].lower == "s" || tokens[k + 2].lower == "z") &&
            (out.back().kind == TokenKind::number || out.back().text == ")")) {
            Token times = t;
            times.text = times.lower = "*";
            times.kind = TokenKind::symbol;
            out.push_back(std::move(times));
            continue;
        }
        // "@30rad/s", "@ 5 Hz": "at" a value.
        if (t.text == "@" && k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::number) {
            add_words("at", t.space_before);
            out.push_back(tokens[++k]);
            out.back().space_before = true;
            continue;
        }
        // "FOH (not zero-order hold)", "Tustin (not backward Euler)": words
        // in parentheses after "not" say what is not asked, and their words
        // would count for the method ruled out. A group holding a number
        // ("(not 5 %)") states a value and stays.
        if (t.text == "(" && k + 2 < tokens.size() && tokens[k + 1].lower == "not" && !out.empty() &&
            out.back().kind == TokenKind::word) {
            std::size_t close = k + 2;
            while (close < tokens.size() && close < k + 8 && tokens[close].kind == TokenKind::word) ++close;
            if (close < tokens.size() && tokens[close].text == ")" && close > k + 2) {
                k = close;
                continue;
            }
        }
        if (const auto ruled_out = ruled_out_result(index, tokens, k)) {
            for (std::size_t j = k; j > ruled_out->first && !out.empty() && out.back().text == tokens[j - 1].text; --j)
                out.pop_back();
            k = ruled_out->second - 1;
            continue;
        }
        // Every way of writing the bandwidth reads as "-3 dB bandwidth", the
        // level written as the capabilities name it so that no 3 is left
        // over as a stated value.
        if (const std::size_t n = loop_equation_words(tokens, k); n > 0) {
            k += n - 1;
            continue;
        }
        // "What is the bandwidth? Give it in rad/s.": the sentence that says
        // how to write the answer is no question of its own; its unit goes
        // with the question before it.
        if (const auto request = format_request_sentence(tokens, k);
            request && !out.empty() && (out.back().text == "?" || out.back().text == "." || out.back().text == "!")) {
            Token mark = std::move(out.back());
            out.pop_back();
            for (const auto& [first, last] : request->units)
                for (std::size_t u = first; u < last; ++u) {
                    out.push_back(tokens[u]);
                    if (u == first) out.back().space_before = true;
                }
            out.push_back(std::move(mark));
            k = request->end - 1;
            continue;
        }
        // "ticket #4411", "#3": a number after "#" names a thing, no value.
        if (t.text == "#" && k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::number &&
            !tokens[k + 1].space_before) {
            ++k;
            continue;
        }
        // A substitution for s that a capability's method writes ("s ->
        // (z-1)/(Tz)" is backward Euler's) names that method; any other
        // names a method too and holds no value.
        if (const auto sub = substitution_at(tokens, k)) {
            for (const IndexEntry& e : index.entries) {
                const std::size_t at = e.detail.find("s = ");
                if (at == std::string::npos || e.kind != "procedure") continue;
                std::string method;
                for (const char c : std::string_view(e.detail).substr(at + 4))
                    if (c != ' ' && c != '*') method += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (std::size_t p = method.find("(zt)"); p != std::string::npos; p = method.find("(zt)"))
                    method.replace(p, 4, "(tz)");
                if (method != sub->second) continue;
                add_words(e.name.substr(0, e.name.find(" (")), t.space_before);
                break;
            }
            k = sub->first - 1;
            continue;
        }
        // "Give me the H2 norm instead.", "Use Tustin instead, ...": what the
        // question asks takes the place of something it does not name, and
        // the word says nothing of what is asked.
        if (t.lower == "instead" && (k + 1 == tokens.size() || tokens[k + 1].kind == TokenKind::symbol)) continue;
        // "model no. 7731", "No. 3" name a thing the same way.
        if (t.lower == "no" && k + 2 < tokens.size() && tokens[k + 1].text == "." && !tokens[k + 1].space_before &&
            tokens[k + 2].kind == TokenKind::number) {
            k += 2;
            continue;
        }
        // "to 2 decimals", "to 3 d.p.", "to 4 significant figures": how
        // the answer is to be written, no value of the question.
        if (const std::size_t n = precision_words(tokens, k); n > 0) {
            k += n - 1;
            continue;
        }
        if (const std::size_t n = bandwidth_words(tokens, k); n > 0) {
            Token level;
            level.text = level.lower = "-3";
            level.value = -3.0;
            level.space_before = t.space_before;
            level.kind = TokenKind::number;
            out.push_back(std::move(level));
            add_words("dB bandwidth", true);
            k += n - 1;
            continue;
        }
        if (t.kind != TokenKind::word) {
            out.push_back(t);
            continue;
        }
        // "u[k] = 1 for k >= 0", "u(t) = 2 for t ≥ 0": an input held at a
        // constant from the start is a step of that size.
        if (const std::size_t n = constant_input_words(tokens, k); n > 0) {
            const Token& size = tokens[tokens[k + 1].kind == TokenKind::list ? k + 3 : k + 5];
            if (size.value == 1) {
                add_words("unit step", t.space_before);
            } else {
                add_words("step of", t.space_before);
                out.push_back(size);
                out.back().space_before = true;
            }
            k += n - 1;
            continue;
        }
        // "is (A, B) ctrb?": the abbreviation asked as the verdict is the
        // adjective, not the matrix or its Gramian.
        if ((t.lower == "ctrb" || t.lower == "obsv") && k + 1 < tokens.size() && tokens[k + 1].text == "?") {
            add_words(t.lower == "ctrb" ? "controllable" : "observable", t.space_before);
            continue;
        }
        // "Y/R", "C(s)/R(s)", "Y(z)/U(z)" not followed by "=": the name of a
        // transfer function by its output and input signals, which asks
        // nothing of its own.
        if (const std::size_t n = signal_ratio_name(tokens, k); n > 0) {
            k += n - 1;
            continue;
        }
        // "PM boost", "PM increase", "phase boost": the phase a compensator
        // adds to the margin is its phase lead, not a margin.
        if ((t.text == "PM" || t.lower == "phase") && k + 1 < tokens.size() &&
            (tokens[k + 1].lower == "boost" || tokens[k + 1].lower == "increase" ||
             tokens[k + 1].lower == "improvement")) {
            add_words("phase lead", t.space_before);
            ++k;
            continue;
        }
        // "w/ zeta = 0.25": the note-taker's "with". A slash with a space or
        // the end after it divides nothing; "w/wn" stays a ratio.
        if (t.lower == "w" && k + 1 < tokens.size() && tokens[k + 1].text == "/" && !tokens[k + 1].space_before &&
            (k + 2 >= tokens.size() || tokens[k + 2].space_before)) {
            add_words("with", t.space_before);
            ++k;
            continue;
        }
        // "lag 2 s", "a lag of 5 s" beside a time constant: on a reaction
        // curve the lag read before the rise is its dead time. A lag with
        // no time after it ("a first-order lag", "a lag compensator"), or
        // where the question names its dead time, stays a lag.
        if (t.lower == "lag" && reaction_curve_lag(tokens, k)) {
            add_words("delay", t.space_before);
            continue;
        }
        // "the amplitude ratio at 2 rad/s": the output's amplitude over the
        // input's is the magnitude of the frequency response. Between the
        // peaks of a decaying oscillation it is a decay, no magnitude.
        if (t.lower == "amplitude" && k + 1 < tokens.size() && tokens[k + 1].lower == "ratio" &&
            !speaks_of_peaks(tokens)) {
            add_words("magnitude", t.space_before);
            ++k;
            continue;
        }
        // "max sensitivity", "max real part": "max" before the quantity it
        // bounds is "maximum". After it ("9 % OS max") it is a limit set.
        if (t.lower == "max" && k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::word) {
            add_words("maximum", t.space_before);
            continue;
        }
        // "ss error": a steady-state error.
        if (t.lower == "ss" && k + 1 < tokens.size() && tokens[k + 1].lower == "error") {
            add_words("steady-state", t.space_before);
            continue;
        }
        // The static error constants named by the signal they follow: the
        // position error constant is that of a step, the velocity one of a
        // ramp, the acceleration one of a parabola.
        if (k + 1 < tokens.size() && tokens[k + 1].lower == "error") {
            std::string_view signal;
            if (t.lower == "position") signal = "step static";
            if (t.lower == "velocity") signal = "ramp static";
            if (t.lower == "acceleration") signal = "parabola static";
            if (!signal.empty()) {
                add_words(signal, t.space_before);
                continue;
            }
        }
        // "scalar kf": the Kalman filter typed in lower case; "kf = 0.2" or
        // "kf 0.2" gives a value to a symbol (a friction coefficient).
        if (t.text == "kf" && (k + 1 >= tokens.size() || (tokens[k + 1].text != "=" && tokens[k + 1].text != ":" &&
                                                          tokens[k + 1].kind != TokenKind::number))) {
            add_words("Kalman filter", t.space_before);
            continue;
        }
        // "Kc?", "what Kc": the controller gain asked is the proportional
        // gain. Given a value ("cycling at Kc = 4.4") it stays a symbol,
        // which the readers of tuning tests take as the gain it names.
        if ((t.text == "Kc" || t.text == "K_c") &&
            !(k + 1 < tokens.size() &&
              (tokens[k + 1].text == "=" || tokens[k + 1].text == ":" || tokens[k + 1].kind == TokenKind::number))) {
            add_words("proportional gain", t.space_before);
            continue;
        }
        // "What weight does the current error get?", "the coefficient of
        // the previous error": the errors of a PID run in samples, named by
        // when they were made, are e[k], e[k-1] and e[k-2].
        if (pid_in_samples)
            if (const auto error = error_by_sample(tokens, k)) {
                static constexpr std::array<std::string_view, 3> kSamples = {"[k]", "[k-1]", "[k-2]"};
                out.push_back(made_token("e", TokenKind::word, t.space_before));
                out.push_back(made_token(kSamples[static_cast<std::size_t>(error->first)], TokenKind::list, false));
                k += error->second - 1;
                continue;
            }
        // "(1 + Ts)/(1 + αTs)": T times s in a network's formula, no
        // settling time nor sampling period.
        if (t.text == "Ts" && network_term(tokens, k)) {
            out.push_back(t);
            continue;
        }
        // Typed in lower case, "%os" is still the percent overshoot, and
        // "ol tf" the transfer function unless a call follows ("tf(...)").
        const bool lower_percent_os = t.lower == "os" && !out.empty() && out.back().text == "%";
        const bool lower_tf = t.lower == "tf" && !(k + 1 < tokens.size() && tokens[k + 1].text == "(");
        // The first abbreviation the word writes: the first of any case
        // that its lower case spells, the first of one case that it spells
        // as written, or "OS" and "TF" typed in lower case, whichever comes
        // first in the table.
        const auto matches = [&](const std::string& text, const std::string& lower) {
            std::size_t first = kAbbreviations.size();
            if (const auto it = first_any_case.find(std::string_view(lower)); it != first_any_case.end())
                first = std::min(first, it->second);
            if (const auto it = first_as_written.find(std::string_view(text)); it != first_as_written.end())
                first = std::min(first, it->second);
            if (text == t.text && lower_percent_os) first = std::min(first, os_at);
            if (text == t.text && lower_tf) first = std::min(first, tf_at);
            return kAbbreviations.begin() + static_cast<std::ptrdiff_t>(first);
        };
        auto a = matches(t.text, t.lower);
        // A symbol written with its subscript, "t_r", "T_p", "M_p", "K_v",
        // is the symbol "Tr", "Tp", "Mp", "Kv": a one-letter quantity of a
        // subscript of letters.
        const std::size_t bar = t.text.find('_');
        if (a == kAbbreviations.end() && bar == 1 && t.text.size() > 2 &&
            std::isalpha(static_cast<unsigned char>(t.text[0])) &&
            std::all_of(t.text.begin() + 2, t.text.end(),
                        [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
            std::string joined = t.text.substr(0, 1) + t.text.substr(2);
            joined[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(joined[0])));
            a = matches(joined, lower_case(joined));
            if (a != kAbbreviations.end() && a->any_case) a = kAbbreviations.end();
        }
        // "1/Ms": the reciprocal of a symbol is written with the symbol,
        // whose words would name the symbol itself as asked.
        const bool reciprocal = k >= 2 && tokens[k - 1].text == "/" && tokens[k - 2].kind == TokenKind::number &&
                                tokens[k - 2].value == 1.0;
        if (a == kAbbreviations.end() || reciprocal) {
            out.push_back(t);
            continue;
        }
        const bool assigned = k + 1 < tokens.size() && (tokens[k + 1].text == "=" || tokens[k + 1].text == ":");
        // "%OS = 15": the value is a percent, written after it ("OS = 15 %").
        const bool percent_before =
            !out.empty() && out.back().text == "%" && (out.size() < 2 || out[out.size() - 2].kind != TokenKind::number);
        if (assigned && percent_before && k + 2 < tokens.size() && tokens[k + 2].kind == TokenKind::number &&
            index.symbol_keys.contains(std::string_view(symbol_key(t.text)))) {
            const bool space = out.back().space_before;
            out.pop_back();
            out.push_back(t);
            out.back().space_before = space;
            out.push_back(tokens[k + 1]);
            out.push_back(tokens[k + 2]);
            Token percent;
            percent.text = percent.lower = "%";
            percent.value = std::nan("");
            percent.kind = TokenKind::symbol;
            out.push_back(std::move(percent));
            k += 2;
            continue;
        }
        // In a discrete question "Ts = 0.1" is its sampling period even where
        // another capability has an input Ts.
        const bool sampling = a->text == "Ts" && discrete;
        if (assigned && !sampling && index.symbol_keys.contains(std::string_view(symbol_key(t.text)))) {
            out.push_back(t);
            continue;
        }
        std::string_view words = a->words;
        if (a->text == "Ts") words = discrete ? "sampling period" : "settling time";
        // "%OS" with no number before the "%": a percent overshoot.
        bool space = t.space_before;
        if (a->text == "OS" && !out.empty() && out.back().text == "%" &&
            (out.size() < 2 || out[out.size() - 2].kind != TokenKind::number)) {
            space = out.back().space_before;
            out.pop_back();
            add_words("percent", space);
            space = true;
        }
        add_words(words, space);
    }
    return out;
}

// A token made by a rewrite of the question's words.
Token made_token(std::string_view text, TokenKind kind, bool space_before) {
    Token t;
    t.text = std::string(text);
    t.lower = lower_case(t.text);
    t.value = kind == TokenKind::number ? std::strtod(t.text.c_str(), nullptr) : std::nan("");
    t.space_before = space_before;
    t.kind = kind;
    return t;
}

void append_words(std::vector<Token>& out, std::string_view words, bool space_before) {
    for (std::string_view w : split_text(words, ' ')) {
        out.push_back(made_token(w, TokenKind::word, space_before));
        space_before = true;
    }
}

// A single capital letter that names a transfer function: G(s), H(s), L(s),
// P(s) or T(s).
bool function_letter(const Token& t) {
    return t.kind == TokenKind::word && t.text.size() == 1 && std::strchr("GHLPT", t.text[0]) != nullptr;
}

// An argument written over tokens[begin, end) that is a complex number with
// a real part ("-1 + 2j", "-2+j3", "-1 + j"): numbers, one sign between
// them, and the imaginary unit.
bool complex_argument(std::span<const Token> tokens, std::size_t begin, std::size_t end) {
    if (end - begin < 3 || tokens[begin].kind != TokenKind::number) return false;
    bool sign = false, unit = false;
    for (std::size_t k = begin + 1; k < end; ++k) {
        const Token& t = tokens[k];
        if (t.text == "+" || t.text == "-") {
            if (sign || k != begin + 1) return false;
            sign = true;
        } else if (t.kind == TokenKind::word &&
                   (t.lower == "j" || (t.lower[0] == 'j' && t.lower.size() > 1 &&
                                       std::isdigit(static_cast<unsigned char>(t.lower[1]))))) {
            unit = true;
        } else if (t.kind != TokenKind::number && t.text != "*") {
            return false;
        }
    }
    return sign && unit;
}

// A transfer function written as a function of its argument says what is
// asked in the field's words: "G(0)" is the DC gain, "G(-1+2j)" the
// function's value at that point of the s-plane. "the value
// of G(s) = ..." or "evaluate G(s) = ..." with a point "s = ..." stated
// asks the transfer function's value there. A function given a value
// ("G(0) = 2") states it and stays as written.
// The frequency variable written after the imaginary unit: "jw", "jω",
// "jomega", or "j" and "w" apart.
bool imaginary_frequency(std::span<const Token> tokens, std::size_t begin, std::size_t end) {
    const auto frequency = [](std::string_view w) { return w == "w" || w == "ω" || w == "omega"; };
    if (end == begin + 1)
        return tokens[begin].kind == TokenKind::word && tokens[begin].lower.starts_with("j") &&
               frequency(std::string_view(tokens[begin].lower).substr(1));
    return end == begin + 2 && tokens[begin].lower == "j" && frequency(tokens[begin + 1].lower);
}

// The tokens of "|G(jw)|" that start at tokens[k], or 0: bars around a
// transfer function of the frequency variable, asked at a frequency or of a
// transfer function ("|G(jw)| at 18 rad/s", "|G(jw)| in dB of 10/(s+1)").
// Bars set equal to a value ("where |G(jw)| = 1") or under a peak ("max
// |G(jw)|") ask for a frequency or a peak, not the magnitude.
std::size_t magnitude_bars(std::span<const Token> tokens, std::size_t k) {
    if (tokens[k].text != "|" || k + 4 >= tokens.size() || !function_letter(tokens[k + 1]) || tokens[k + 2].text != "(")
        return 0;
    std::size_t close = k + 3;
    while (close < tokens.size() && close < k + 6 && tokens[close].text != ")") ++close;
    if (close + 2 >= tokens.size() || tokens[close].text != ")" || tokens[close + 1].text != "|") return 0;
    static constexpr std::array<std::string_view, 4> kAfter = {"at", "in", "of", "for"};
    static constexpr std::array<std::string_view, 9> kBefore = {"peak",  "max",  "maximum", "min", "minimum",
                                                                "where", "when", "until",   "does"};
    std::size_t before = k;
    if (before > 0 && tokens[before - 1].lower == "of") --before;
    if (!among(tokens[close + 2].lower, kAfter) || (before > 0 && among(tokens[before - 1].lower, kBefore))) return 0;
    return imaginary_frequency(tokens, k + 3, close) ? close + 2 - k : 0;
}

// The frequency of an argument over tokens[begin, end) that is the imaginary
// unit times a positive number, as written: "j4", "j0.5", "j 4", "4j",
// "4 j", "j*4", "4*j". A point on the imaginary axis, s = jN, is the
// frequency N.
std::optional<std::string> imaginary_axis_point(std::span<const Token> tokens, std::size_t begin, std::size_t end) {
    const auto unit = [](const Token& t) { return t.kind == TokenKind::word && t.lower == "j"; };
    const auto number = [](const Token& t) { return t.kind == TokenKind::number && std::isfinite(t.value); };
    const std::size_t n = end - begin;
    std::string text;
    const Token& first = tokens[begin];
    if (first.kind == TokenKind::word && first.lower.size() > 1 && first.lower[0] == 'j' &&
        first.lower.find_first_not_of("0123456789", 1) == std::string::npos) {
        // "j4" is one word; "j0.5" is the word "j0" and the fraction ".5".
        text = first.lower.substr(1);
        if (n == 2 && number(tokens[begin + 1]) && !tokens[begin + 1].space_before &&
            tokens[begin + 1].text.starts_with("."))
            text += tokens[begin + 1].text;
        else if (n != 1)
            return std::nullopt;
    } else if (n == 2 && unit(first) && number(tokens[begin + 1])) {
        text = tokens[begin + 1].text;
    } else if (n == 2 && number(first) && unit(tokens[begin + 1])) {
        text = first.text;
    } else if (n == 3 && tokens[begin + 1].text == "*" && unit(first) && number(tokens[begin + 2])) {
        text = tokens[begin + 2].text;
    } else if (n == 3 && tokens[begin + 1].text == "*" && number(first) && unit(tokens[begin + 2])) {
        text = first.text;
    } else {
        return std::nullopt;
    }
    const double w = std::strtod(text.c_str(), nullptr);
    if (!(w > 0.0) || !std::isfinite(w)) return std::nullopt;
    return text;
}

// The question writes a transfer function of the standard second-order
// form wn^2/(s^2 + 2 zeta wn s + wn^2).
bool writes_standard_second_order(std::span<const Token> tokens) {
    for (const WrittenExpression& e : question_values(tokens, "s").expressions) {
        const std::vector<double>& num = e.value.numerator;
        const std::vector<double>& den = e.value.denominator;
        if (e.value.quotient && num.size() == 1 && den.size() == 3 && den[0] == 1.0 && den[2] > 0.0 && num[0] == den[2])
            return true;
    }
    return false;
}

// "at w = N", the frequency read from "G(jN)".
void append_frequency(std::vector<Token>& out, const std::string& w) {
    append_words(out, "at w", true);
    out.push_back(made_token("=", TokenKind::symbol, true));
    out.push_back(made_token(w, TokenKind::number, true));
}

// A call of a numerical tool's function names its computation and states
// its arguments by their place: "c2d(G, 0.1, 'tustin')" discretizes G with
// a sampling period of 0.1 by the Tustin method, "lqr(A, B, Q, R)" asks the
// LQR gain of the matrices named. Each function's parameters are listed in
// order; an argument written as its parameter's own name ("A" for A, "sys"
// or "G" for the system) states nothing, any other argument is that
// parameter's value. A parameter written "=1" takes only the number 1
// ("feedback(G, 1)" is the unity loop; another feedback path stays
// unread).
struct ToolCall {
    std::string_view name;
    std::string_view words;                  // what the call computes, in the field's words
    std::string_view absent;                 // words for an argument left out ("c2d" holds by zero order)
    std::array<std::string_view, 4> params;  // "" the system the call works on
};
constexpr std::array<ToolCall, 9> kToolCalls = {{
    {"c2d", "discretization", "zero-order hold", {"", "T", "method"}},
    {"ss2tf", "transfer function of the state-space model", "", {"A", "B", "C", "D"}},
    {"tf2ss", "controllable canonical form", "", {"num", "den"}},
    {"feedback", "closed-loop transfer function with unity feedback", "", {"", "=1"}},
    {"margin", "gain margin and phase margin", "", {""}},
    {"step", "step response", "", {""}},
    {"bode", "Bode magnitude and phase", "", {"", "w"}},
    {"lqr", "continuous LQR gain", "", {"A", "B", "Q", "R"}},
    {"dlqr", "discrete LQR gain", "", {"A", "B", "Q", "R"}},
}};

// The call of a tool function at tokens[k], rewritten into `out` as the
// words of its computation and its stated arguments; the index of its
// closing parenthesis, or 0 when tokens[k] starts no call read here.
std::size_t read_tool_call(std::span<const Token> tokens, std::size_t k, std::vector<Token>& out) {
    const Token& t = tokens[k];
    // A call is written with its parenthesis against the name: "margin (1/Ms)"
    // is a word and its remark.
    if (t.kind != TokenKind::word || k + 1 >= tokens.size() || tokens[k + 1].text != "(" || tokens[k + 1].space_before)
        return 0;
    const auto call =
        std::find_if(kToolCalls.begin(), kToolCalls.end(), [&](const ToolCall& c) { return c.name == t.lower; });
    if (call == kToolCalls.end()) return 0;
    // The arguments, split at the commas outside parentheses.
    std::vector<std::pair<std::size_t, std::size_t>> args;
    std::size_t close = 0, start = k + 2;
    int depth = 0;
    for (std::size_t m = k + 2; m < tokens.size() && close == 0; ++m) {
        const std::string& x = tokens[m].text;
        if (x == "(") ++depth;
        if (x == ")" && depth-- == 0) close = m;
        if ((x == "," && depth == 0) || close != 0) {
            args.emplace_back(start, m);
            start = m + 1;
        }
    }
    const std::size_t params = static_cast<std::size_t>(
        std::count_if(call->params.begin(), call->params.end(), [](std::string_view p) { return !p.empty(); }) +
        (call->params[0].empty() ? 1 : 0));
    if (close == 0 || args.size() > params ||
        std::any_of(args.begin(), args.end(), [](const auto& a) { return a.first == a.second; }))
        return 0;
    const auto named = [&](std::size_t a, std::string_view param) {
        if (args[a].second != args[a].first + 1) return false;
        const Token& arg = tokens[args[a].first];
        if (arg.kind != TokenKind::word) return false;
        return param.empty() ? (function_letter(arg) || arg.lower == "sys" || arg.lower == "plant")
                             : arg.lower == lower_case(param);
    };
    std::vector<Token> stated;
    for (std::size_t a = 0; a < args.size(); ++a) {
        const std::string_view param = call->params[a];
        if (named(a, param)) continue;
        const auto [from, to] = args[a];
        if (param == "=1") {
            if (to != from + 1 || tokens[from].kind != TokenKind::number || tokens[from].value != 1.0) return 0;
            continue;
        }
        if (param == "method") {
            // "'zoh'", "'tustin'": the method's words, without the quotes.
            for (std::size_t m = from; m < to; ++m)
                if (tokens[m].kind == TokenKind::word) stated.push_back(tokens[m]);
            continue;
        }
        if (!param.empty()) {
            append_words(stated, param, true);
            stated.push_back(made_token("=", TokenKind::symbol, true));
        } else {
            append_words(stated, "of", true);
        }
        for (std::size_t m = from; m < to; ++m) stated.push_back(tokens[m]);
        stated[stated.size() - (to - from)].space_before = true;
    }
    // "K = lqr(...)", "[num, den] = ss2tf(...)": the names the results are
    // given are no values; the call's words say what is computed.
    bool space = t.space_before;
    if (out.size() >= 2 && out.back().text == "=") {
        const Token& names = out[out.size() - 2];
        const bool name_list = names.kind == TokenKind::list &&
                               std::none_of(names.text.begin(), names.text.end(),
                                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (names.kind == TokenKind::word || name_list) {
            space = names.space_before;
            out.resize(out.size() - 2);
        }
    }
    append_words(out, call->words, space);
    if (!call->absent.empty() && args.size() < params) append_words(out, call->absent, true);
    out.insert(out.end(), stated.begin(), stated.end());
    return close;
}

// The call of a function of the model the question gives, asked: "dcgain(
// ss(A,B,C,D)) = ?", "eig(A)?". Its arguments are only the names the
// question gives values to ("A = [...]", "sys = ..."), maybe inside another
// such call, so they say nothing new: the name alone asks, as "dcgain = ?"
// does. The index of the call's closing parenthesis, or 0 when tokens[k]
// opens no such call.
std::size_t asked_call_of_given(std::span<const Token> tokens, std::size_t k) {
    const std::size_t n = tokens.size();
    const Token& t = tokens[k];
    if (t.kind != TokenKind::word || char_count(t.text) < 3 || k + 1 >= n || tokens[k + 1].text != "(" ||
        tokens[k + 1].space_before)
        return 0;
    const auto given = [&](const Token& name) {
        for (std::size_t j = 0; j + 1 < n; ++j)
            if (tokens[j].kind == TokenKind::word && tokens[j].text == name.text && tokens[j + 1].text == "=" &&
                (j + 2 >= n || tokens[j + 2].text != "?"))
                return true;
        return false;
    };
    std::size_t close = 0;
    int depth = 0;
    bool named = false;
    for (std::size_t m = k + 1; m < n && close == 0; ++m) {
        const Token& a = tokens[m];
        if (a.text == "(") {
            ++depth;
        } else if (a.text == ")") {
            if (--depth == 0) close = m;
        } else if (a.kind == TokenKind::word && m + 1 < n && tokens[m + 1].text == "(" && !tokens[m + 1].space_before) {
            continue;  // a call inside: its arguments are checked as these
        } else if (a.kind == TokenKind::word && given(a)) {
            named = true;
        } else if (a.text != ",") {
            return 0;
        }
    }
    if (close == 0 || !named) return 0;
    const bool asked =
        close + 1 < n && (tokens[close + 1].text == "?" ||
                          (tokens[close + 1].text == "=" && close + 2 < n && tokens[close + 2].text == "?"));
    return asked ? close : 0;
}

// The integral that defines a Gramian, "∫₀^∞ e^{Aᵀt}·Cᵀ·C·e^{At} dt" or
// "∫ e^{At} B Bᵀ e^{Aᵀt} dt": the words of the Gramian it writes, the
// observability one of the output row C, the controllability one of the
// input column B. The index after "dt", or 0 when tokens[k] opens no such
// integral: one without the exponential of A, or with both B and C (or
// neither), names no Gramian.
std::size_t gramian_integral(std::span<const Token> tokens, std::size_t k, bool& observability) {
    if (tokens[k].text != "∫" && tokens[k].lower != "integral") return 0;
    bool b = false, c = false, exponential = false;
    for (std::size_t m = k + 1; m < tokens.size() && m < k + 48; ++m) {
        const Token& t = tokens[m];
        if (t.lower == "dt") {
            if (!exponential || b == c) return 0;
            observability = c;
            // Its bounds written after it: "dt from 0 to ∞".
            const auto at = [&](std::size_t j) { return j < tokens.size() ? std::string_view(tokens[j].lower) : ""; };
            if (at(m + 1) == "from" && at(m + 2) == "0" && at(m + 3) == "to" &&
                (at(m + 4) == "∞" || at(m + 4) == "infinity" || at(m + 4) == "inf"))
                return m + 5;
            return m + 1;
        }
        if (t.kind == TokenKind::word) {
            // "e" before its power; "C", "C'", "Cᵀ", "CT" and "C'C" are the
            // output row, their "B" forms the input column.
            if (t.text == "e" && m + 1 < tokens.size() && tokens[m + 1].text == "^") exponential = true;
            std::string letters;
            for (std::size_t i = 0; i < t.text.size(); ++i) {
                if (t.text.compare(i, 3, "ᵀ") == 0) {
                    letters += 'T';
                    i += 2;
                } else if (t.text[i] != '\'') {
                    letters += t.text[i];
                }
            }
            const auto only = [&](char x) {
                return !letters.empty() && letters[0] == x &&
                       std::all_of(letters.begin(), letters.end(), [&](char y) { return y == x || y == 'T'; });
            };
            b = b || only('B');
            c = c || only('C');
        }
        if (is_sentence_end(t) || t.text == "?" || t.text == ";") return 0;
    }
    return 0;
}

// "det(sI - A + BK) = (s + 3)^3", "det(sI - (A - BK)) = s^2 + 4s + 8" or
// "det(sI - A + LC) = ...": the determinant of the loop closed by a gain,
// set equal to a polynomial, states the desired characteristic polynomial.
// The index after "=", or 0. The open loop's "det(sI - A) = ..." names no
// gain and stays as written.
std::size_t closed_loop_determinant(std::span<const Token> tokens, std::size_t k) {
    if (tokens[k].lower != "det" || k + 1 >= tokens.size() || tokens[k + 1].text != "(") return 0;
    std::size_t close = k + 2;
    for (int depth = 0; close < tokens.size(); ++close) {
        if (tokens[close].text == "(") ++depth;
        if (tokens[close].text == ")" && depth-- == 0) break;
    }
    if (close + 2 >= tokens.size() || tokens[close + 1].text != "=") return 0;
    bool variable = false, state = false, gain = false;
    for (std::size_t m = k + 2; m < close; ++m) {
        const Token& t = tokens[m];
        if (t.kind == TokenKind::word) {
            variable |= t.text == "s" || t.text == "sI";
            state |= t.text == "A";
            gain |= t.text == "K" || t.text == "BK" || t.text == "LC" || t.text == "L";
        } else if (t.kind != TokenKind::symbol) {
            return 0;
        }
    }
    return variable && state && gain ? close + 2 : 0;
}

// "|K G(s)| = 1", "|K·G(s0)| = 1": the root locus's magnitude criterion,
// a gain times the loop's transfer function of magnitude one. The index
// after the 1, or 0. Bars around the transfer function alone ("|G(jw)| =
// 1") ask a crossover, not this.
std::size_t magnitude_criterion(std::span<const Token> tokens, std::size_t k) {
    // "K = 1/|G(s0)|": the same criterion solved for the gain.
    if (tokens[k].text == "K" && k + 9 < tokens.size() && tokens[k + 1].text == "=" &&
        tokens[k + 2].kind == TokenKind::number && tokens[k + 2].value == 1.0 && tokens[k + 3].text == "/" &&
        tokens[k + 4].text == "|" && function_letter(tokens[k + 5]) && tokens[k + 6].text == "(" &&
        tokens[k + 7].kind == TokenKind::word && tokens[k + 8].text == ")" && tokens[k + 9].text == "|")
        return k + 10;
    if (tokens[k].text != "|" || k + 1 >= tokens.size()) return 0;
    // "KG" written as one word: the gain's letter and the function's.
    const std::string& gain = tokens[k + 1].text;
    const bool joined = gain.size() == 2 && gain[0] == 'K' && std::strchr("GHLP", gain[1]) != nullptr;
    if (gain != "K" && !joined) return 0;
    std::size_t m = joined ? k + 1 : k + 2;
    if (!joined && m < tokens.size() && tokens[m].text == "*") ++m;
    if (m + 6 >= tokens.size() || !(joined || function_letter(tokens[m])) || tokens[m + 1].text != "(" ||
        tokens[m + 2].kind != TokenKind::word || tokens[m + 3].text != ")" || tokens[m + 4].text != "|" ||
        tokens[m + 5].text != "=" || tokens[m + 6].kind != TokenKind::number || tokens[m + 6].value != 1.0)
        return 0;
    return m + 7;
}

// A test point named apart from the variable, "s0 = -2 + j" or "s1 = -1 +
// 2j", is the point s where the question's functions are taken: each
// "s0" is "s". A name given a real value ("s1 = -2", a pole), or more than
// one named point, stays as written.
std::vector<Token> named_test_point(std::vector<Token> tokens) {
    // "s0", "s₀" (a subscript digit) or "s_0".
    const auto point_name = [](const Token& t) {
        if (t.kind != TokenKind::word || t.text.empty() || t.text[0] != 's') return false;
        const std::string_view rest = std::string_view(t.text).substr(1);
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        if (rest.size() == 1) return digit(rest[0]);
        if (rest.size() == 2) return rest[0] == '_' && digit(rest[1]);
        return rest.size() == 3 && rest.substr(0, 2) == "\xE2\x82" && static_cast<unsigned char>(rest[2]) >= 0x80 &&
               static_cast<unsigned char>(rest[2]) <= 0x89;
    };
    std::string name;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        if (!point_name(tokens[k]) || tokens[k + 1].text != "=") continue;
        std::size_t end = k + 2;
        while (end < tokens.size() &&
               (tokens[end].kind == TokenKind::number || tokens[end].text == "+" || tokens[end].text == "-" ||
                tokens[end].text == "*" || (tokens[end].kind == TokenKind::word && tokens[end].lower.starts_with("j"))))
            ++end;
        if (!complex_argument(tokens, k + 2, end)) return tokens;
        if (!name.empty() && name != tokens[k].text) return tokens;
        name = tokens[k].text;
    }
    if (name.empty()) return tokens;
    // A name written with a subscript or an underscore ("s₀", "s_0") is the
    // locus's test point only where the question speaks of the locus's
    // conditions ("test point", "magnitude criterion", "|K G(s₀)| = 1");
    // elsewhere "G(s₀)" may ask the function's value there, which the
    // point read as s would turn into the function itself.
    if (name.size() > 2) {
        bool locus = false;
        for (std::size_t k = 0; k < tokens.size() && !locus; ++k) {
            const std::string_view w = tokens[k].lower;
            locus = w == "criterion" || w == "condition" || w == "locus" ||
                    (w == "test" && k + 1 < tokens.size() && tokens[k + 1].lower == "point") ||
                    magnitude_criterion(tokens, k) != 0;
        }
        if (!locus) return tokens;
    }
    for (Token& t : tokens)
        if (t.text == name) t.text = t.lower = "s";
    return tokens;
}

std::vector<Token> read_function_notation(std::vector<Token> given) {
    std::vector<Token> tokens = named_test_point(std::move(given));
    const auto s_assigned = [&](std::size_t from) {
        for (std::size_t k = from; k + 1 < tokens.size(); ++k)
            if (tokens[k].lower == "s" && tokens[k + 1].text == "=") return true;
        return false;
    };
    std::vector<Token> out;
    out.reserve(tokens.size() + 8);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (const std::size_t close = read_tool_call(tokens, k, out)) {
            k = close;
            continue;
        }
        if (const std::size_t close = asked_call_of_given(tokens, k)) {
            out.push_back(t);
            k = close;
            continue;
        }
        bool observability = false;
        if (const std::size_t after = gramian_integral(tokens, k, observability)) {
            append_words(out, observability ? "observability Gramian" : "controllability Gramian", t.space_before);
            k = after - 1;
            continue;
        }
        if (const std::size_t after = magnitude_criterion(tokens, k)) {
            append_words(out, "magnitude criterion", t.space_before);
            k = after - 1;
            continue;
        }
        if (const std::size_t after = closed_loop_determinant(tokens, k)) {
            append_words(out, "desired characteristic polynomial", t.space_before);
            k = after - 1;
            continue;
        }
        // "|G(jw)|": the magnitude of the frequency response.
        if (const std::size_t n = magnitude_bars(tokens, k)) {
            append_words(out, "magnitude", t.space_before);
            k += n - 1;
            continue;
        }
        if (!function_letter(t) || k + 1 >= tokens.size() || tokens[k + 1].text != "(") {
            out.push_back(t);
            continue;
        }
        std::size_t close = k + 2;
        while (close < tokens.size() && tokens[close].text != ")" && tokens[close].text != "(") ++close;
        if (close >= tokens.size() || tokens[close].text != ")" || close == k + 2) {
            out.push_back(t);
            continue;
        }
        const bool assigned = close + 1 < tokens.size() && tokens[close + 1].text == "=";
        // "the value of G(s) = ... at s = -1 + 2j": the transfer function's value.
        if (close == k + 3 && tokens[k + 2].lower == "s" && assigned && s_assigned(close + 1)) {
            const bool value_of = out.size() >= 2 && out.back().lower == "of" && out[out.size() - 2].lower == "value";
            const bool evaluate = !out.empty() && out.back().lower == "evaluate";
            if (value_of || evaluate) append_words(out, "the transfer function", t.space_before);
            out.push_back(t);
            if (value_of || evaluate) out.back().space_before = true;
            continue;
        }
        if (assigned) {
            out.push_back(t);
            continue;
        }
        if (close == k + 3 && tokens[k + 2].kind == TokenKind::number && tokens[k + 2].value == 0.0) {
            append_words(out, "DC gain", t.space_before);
            k = close;
            continue;
        }
        const std::span<const Token> all(tokens);
        // "angle of G(j2)", "arg G(j2)", "∠G(j2)": the phase at w = 2;
        // "magnitude of G(j2)" and "|G(j2)|" its magnitude; "G(j2)" alone
        // the value at s = 2j. Bars set equal to a value ("|G(j2)| = 1")
        // state it. Bars around a standard second-order system written as
        // a quotient name it so: the general transfer function's reading
        // would otherwise answer them before the second-order one, which
        // reads wn and zeta from the quotient.
        const bool in_bars = !out.empty() && out.back().text == "|" && close + 1 < tokens.size() &&
                             tokens[close + 1].text == "|" &&
                             !(close + 2 < tokens.size() && tokens[close + 2].text == "=");
        const std::optional<std::string> w = imaginary_axis_point(all, k + 2, close);
        if (w && in_bars) {
            const bool space = out.back().space_before;
            out.pop_back();
            append_words(out, "magnitude", space);
            append_frequency(out, *w);
            if (writes_standard_second_order(all)) append_words(out, "of the standard second-order system", true);
            k = close + 1;
            continue;
        }
        if (w && !in_bars) {
            const auto ends_with = [&](std::initializer_list<std::string_view> words) {
                if (out.size() < words.size()) return false;
                return std::equal(words.begin(), words.end(), out.end() - static_cast<std::ptrdiff_t>(words.size()),
                                  [](std::string_view w, const Token& o) { return o.lower == w; });
            };
            const auto after_of = [&](std::initializer_list<std::string_view> nouns) {
                return std::any_of(nouns.begin(), nouns.end(), [&](std::string_view noun) {
                    return ends_with({noun, "of"}) || ends_with({noun, "of", "the"});
                });
            };
            const char* asked = nullptr;
            if (after_of({"angle", "phase", "argument"})) {
                asked = "phase";
            } else if (ends_with({"arg"}) || ends_with({"∠"})) {
                asked = "phase";
            } else if (after_of({"magnitude", "modulus", "amplitude"})) {
                asked = "magnitude";
            }
            if (asked) {
                const std::size_t drop = ends_with({"the"}) ? 3 : out.back().lower == "of" ? 2 : 1;
                const bool space = out[out.size() - drop].space_before;
                out.resize(out.size() - drop);
                append_words(out, asked, space);
                append_frequency(out, *w);
            } else {
                append_words(out, "the transfer function at s", t.space_before);
                out.push_back(made_token("=", TokenKind::symbol, true));
                out.push_back(made_token("0", TokenKind::number, true));
                out.push_back(made_token("+", TokenKind::symbol, true));
                out.push_back(made_token(*w, TokenKind::number, true));
                out.push_back(made_token("j", TokenKind::word, false));
            }
            k = close;
            continue;
        }
        if (complex_argument(all, k + 2, close)) {
            append_words(out, "the transfer function at s", t.space_before);
            out.push_back(made_token("=", TokenKind::symbol, true));
            for (std::size_t m = k + 2; m < close; ++m) out.push_back(tokens[m]);
            out[out.size() - (close - k - 2)].space_before = true;
            k = close;
            continue;
        }
        out.push_back(t);
    }
    return out;
}

// Whether the question places a frequency after "at": "at 3 rad/s", "at
// 0.5 Hz", "at w = 2", "at ω = 10".
bool frequency_after_at(std::span<const Token> tokens) {
    const auto frequency_letter = [](std::string_view w) { return w == "w" || w == "ω" || w == "omega"; };
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        if (tokens[k].lower != "at") continue;
        const Token& next = tokens[k + 1];
        if (next.kind == TokenKind::number) {
            const std::string_view unit = tokens[k + 2].lower;
            if (unit == "hz" || unit == "rad" || unit.starts_with("rad/")) return true;
        } else if (frequency_letter(next.lower) && tokens[k + 2].text == "=") {
            return true;
        }
    }
    return false;
}

// A gain asked in decibels or of a loop at a frequency is the magnitude of
// the frequency response there: "the open-loop gain in dB of L(s) at 3
// rad/s", "loop gain of 40/((s+1)(s+10)) at 3 rad/s", "gain in dB of G(s)
// at 0.2 Hz" read "magnitude". Without a frequency, or with the words of
// another gain ("DC gain", "gain margin", "gain crossover", "gain K = 2"),
// or without a transfer function written, the gain stays as written.
std::vector<Token> read_gain_at_frequency(std::vector<Token> tokens) {
    // The rewrite is for a written transfer function, a quotient in s; the
    // capabilities of a lag or a standard second-order system read their
    // own gain words.
    const bool quotient = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.text == "/"; }) &&
                          std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.lower == "s"; });
    const bool unit_only = [&] {
        for (std::size_t k = 0; k < tokens.size(); ++k)
            if (tokens[k].text == "/" && (k == 0 || !tokens[k - 1].lower.starts_with("rad"))) return false;
        return true;
    }();
    if (!quotient || unit_only || !frequency_after_at(tokens)) return tokens;
    static constexpr std::array<std::string_view, 9> kOtherGain = {
        "dc",       "static",   "steady-state", "low-frequency", "proportional",
        "ultimate", "critical", "controller",   "high-frequency"};
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.lower != "gain") {
            out.push_back(t);
            continue;
        }
        const auto at = [&](std::size_t i) -> std::string_view {
            return i < tokens.size() ? std::string_view(tokens[i].lower) : std::string_view();
        };
        const bool in_db =
            at(k + 1) == "in" && (at(k + 2) == "db" || at(k + 2) == "decibels" || at(k + 2) == "decibel");
        // "open-loop gain", "open loop gain", "loop gain".
        std::size_t loop_words = 0;
        if (!out.empty() && (out.back().lower == "open-loop" || out.back().lower == "loop")) {
            loop_words = 1;
            if (out.back().lower == "loop" && out.size() >= 2 && out[out.size() - 2].lower == "open") loop_words = 2;
        }
        const std::size_t before = out.size() - loop_words;
        const bool other_before = before > 0 && among(out[before - 1].lower, kOtherGain);
        const std::string_view after = at(k + 1);
        const bool other_after = after == "margin" || after == "margins" || after == "crossover" || after == "=" ||
                                 after == "k" ||
                                 (after == "of" && k + 2 < tokens.size() && tokens[k + 2].kind == TokenKind::number);
        if ((!in_db && loop_words == 0) || other_before || other_after) {
            out.push_back(t);
            continue;
        }
        const bool space = loop_words ? out[before].space_before : t.space_before;
        out.resize(before);
        append_words(out, "magnitude", space);
    }
    return out;
}

// The tokens of a limit in time that start at tokens[k], or 0: "t goes to
// infinity", "t approaches ∞", "t tends to inf", "t -> ∞", "t → infinity",
// "the time goes to infinity", with "as", "when" or "for" before them.
std::size_t time_to_infinity(std::span<const Token> tokens, std::size_t k) {
    std::size_t m = k;
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < tokens.size() ? std::string_view(tokens[i].lower) : std::string_view();
    };
    if (at(m) == "as" || at(m) == "when" || at(m) == "for") ++m;
    // "the time goes to infinity", "time -> inf": the word for t.
    if (at(m) == "the" && at(m + 1) == "time") ++m;
    if (at(m) != "t" && at(m) != "time") return 0;
    ++m;
    static constexpr std::array<std::string_view, 8> kGoes = {"goes", "go",      "going", "tends",
                                                              "tend", "tending", "grows", "runs"};
    if (among(at(m), kGoes)) {
        if (at(m + 1) != "to" && at(m + 1) != "towards") return 0;
        m += 2;
    } else if (at(m) == "approaches" || at(m) == "approach" || at(m) == "→") {
        ++m;
    } else if (at(m) == "-" && at(m + 1) == ">") {
        m += 2;
    } else {
        return 0;
    }
    if (at(m) != "infinity" && at(m) != "∞" && at(m) != "inf") return 0;
    return m + 1 - k;
}

// "the gain K at which the closed loop becomes marginally stable", "the K
// for which the loop is marginally stable", "what gain makes the closed
// loop marginally stable": the gain asked for marginal stability, said as
// "the gain K for marginal stability". The clause's subject is at most four
// words; other clauses stay as written.
std::vector<Token> read_marginal_stability_clause(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    for (std::size_t k = 0; k + 4 < n; ++k) {
        // "what gain K makes the closed loop marginally stable": the verb
        // after the gain asked.
        const bool gain_before =
            k >= 1 &&
            (at(k - 1) == "k" || at(k - 1) == "gain" ||
             ((at(k - 1) == "that" || at(k - 1) == "which") && k >= 2 && (at(k - 2) == "k" || at(k - 2) == "gain")));
        if (gain_before && (at(k) == "makes" || at(k) == "make" || at(k) == "renders" || at(k) == "leaves")) {
            std::size_t e = k + 1;
            while (e < n && e <= k + 4 && tokens[e].kind == TokenKind::word && at(e) != "marginally") ++e;
            if (at(e) != "marginally" || at(e + 1) != "stable" || e == k + 1) continue;
            std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
            append_words(out, "for marginal stability", tokens[k].space_before);
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(e + 2), tokens.end());
            return out;
        }
        if ((at(k) != "at" && at(k) != "for") || at(k + 1) != "which") continue;
        std::size_t v = k + 2;
        while (v < n && v <= k + 6 && tokens[v].kind == TokenKind::word && at(v) != "becomes" && at(v) != "become" &&
               at(v) != "is" && at(v) != "goes" && at(v) != "turns" && at(v) != "gets")
            ++v;
        if (v >= n || tokens[v].kind != TokenKind::word || at(v + 1) != "marginally" || at(v + 2) != "stable") continue;
        std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
        append_words(out, "for marginal stability", tokens[k].space_before);
        out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(v + 3), tokens.end());
        return out;
    }
    return tokens;
}

// "How many times does the Nyquist plot go around -1?", "... encircle the
// point -1", "circle -1": the count of encirclements of -1, said as "how many
// encirclements of -1 does the Nyquist plot make". The point written after
// the verb keeps its place in the wording the capability's result has.
std::vector<Token> read_times_around_point(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    // The count of tokens of the verb at i and the point after it, or 0.
    const auto around_point = [&](std::size_t i) -> std::size_t {
        std::size_t m = i;
        if (at(m) == "encircle" || at(m) == "circle")
            ++m;
        else if ((at(m) == "go" || at(m) == "wrap" || at(m) == "loop") && at(m + 1) == "around")
            m += 2;
        else
            return 0;
        if (at(m) == "the" && at(m + 1) == "point") m += 2;
        if (at(m) == "the" && at(m + 1) == "critical" && at(m + 2) == "point") m += 3;
        if (at(m) == "-" && at(m + 1) == "1") return m + 2 - i;
        if (m < n && tokens[m].kind == TokenKind::number && tokens[m].text == "-1") return m + 1 - i;
        return 0;
    };
    for (std::size_t k = 0; k + 4 < n; ++k) {
        if (at(k) != "how" || at(k + 1) != "many" || at(k + 2) != "times") continue;
        // An aside between commas ("how many times, and in which direction,
        // does ...") asks the sign the net count has.
        std::size_t verb = k + 3;
        if (at(verb) == ",")
            for (std::size_t j = verb + 1; j < n && j <= k + 10 && !is_sentence_end(tokens[j]); ++j)
                if (at(j) == ",") {
                    verb = j + 1;
                    break;
                }
        if (at(verb) != "does" && at(verb) != "do" && at(verb) != "will") continue;
        for (std::size_t v = verb + 1; v < n && v <= verb + 6 && tokens[v].kind == TokenKind::word; ++v) {
            const std::size_t m = around_point(v);
            if (m == 0) continue;
            std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k + 2));
            append_words(out, "encirclements of", true);
            // The point as written: one number "-1", or a minus and its 1.
            const std::size_t point = tokens[v + m - 1].text == "-1" ? v + m - 1 : v + m - 2;
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(point),
                       tokens.begin() + static_cast<std::ptrdiff_t>(v + m));
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(verb),
                       tokens.begin() + static_cast<std::ptrdiff_t>(v));
            append_words(out, "make", true);
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(v + m), tokens.end());
            return out;
        }
    }
    return tokens;
}

// "all poles in the LHP?", "are all the roots in the left half-plane", "do
// all its eigenvalues have negative real parts": all roots on the left is
// the verdict of stability, said as "stable". A count of the roots there
// ("how many poles are in the LHP") says no "all" and keeps its words.
std::vector<Token> read_left_half_plane_verdict(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    const auto root_noun = [&](std::size_t i) {
        return at(i) == "poles" || at(i) == "roots" || at(i) == "eigenvalues";
    };
    // The count of tokens of the left region said at i, or 0.
    const auto left_region = [&](std::size_t i) -> std::size_t {
        std::size_t m = i;
        if (at(m) == "lie" || at(m) == "are" || at(m) == "located" || at(m) == "lying") ++m;
        if (at(m) == "strictly") ++m;
        if (at(m) == "have" || at(m) == "with") {
            if (at(m + 1) == "negative" && at(m + 2) == "real" && (at(m + 3) == "parts" || at(m + 3) == "part"))
                return m + 4 - i;
            return 0;
        }
        if (at(m) != "in" && at(m) != "inside" && at(m) != "within") return 0;
        ++m;
        if (at(m) == "the") ++m;
        if (at(m) == "open") ++m;
        if (at(m) == "left-half-plane") return m + 1 - i;
        if (at(m) != "left") return 0;
        if (at(m + 1) == "half-plane") return m + 2 - i;
        if (at(m + 1) != "half") return 0;
        if (at(m + 2) == "plane") return m + 3 - i;
        if (at(m + 2) == "-" && at(m + 3) == "plane") return m + 4 - i;
        return 0;
    };
    std::vector<Token> out;
    out.reserve(n);
    bool all = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (is_sentence_end(tokens[k])) all = false;
        if (at(k) == "all") all = true;
        if (all && k > 0 && root_noun(k - 1)) {
            if (const std::size_t m = left_region(k)) {
                append_words(out, "stability", tokens[k].space_before);
                k += m - 1;
                all = false;
                continue;
            }
        }
        out.push_back(tokens[k]);
    }
    return out;
}

// The words at tokens[k] that ask the value a response settles to, or 0:
// "the value y(t) settles to", "what does the output settle to", "settles
// at" and "where does the output settle?". A settling to a band ("settles to
// within 2 %", "settle to 2 % in 3 s") or at a stated value ("settles at
// 10 mm") is how long it takes or a value given, no final value asked.
namespace settling {

constexpr std::array<std::string_view, 7> kAuxiliaries = {"does", "do", "did", "will", "would", "should", "can"};
// The words of a value between "what" and its verb ("what steady-state
// value does it settle to").
constexpr std::array<std::string_view, 9> kValueWords = {"value",        "level",  "output", "reading", "final",
                                                         "steady-state", "steady", "state",  "the"};

// Where "what" opens the clause of the settling verb at k: whether a noun
// other than a value's is said between it and the verb ("what gain does the
// filter settle to?"), which is then what settles.
std::optional<bool> what_names_other_noun(std::span<const Token> tokens, std::size_t k) {
    for (std::size_t j = k; j-- > 0 && !is_sentence_end(tokens[j]);) {
        if (tokens[j].lower != "what") continue;
        for (std::size_t m = j + 1; m < k && !among(tokens[m].lower, kAuxiliaries); ++m)
            if (!among(tokens[m].lower, kValueWords)) return true;
        return false;
    }
    return std::nullopt;
}

}  // namespace settling

std::size_t settled_value_words(std::span<const Token> tokens, std::size_t k) {
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < tokens.size() ? std::string_view(tokens[i].lower) : std::string_view();
    };
    if (at(k) != "settle" && at(k) != "settles") return 0;
    if (at(k + 1) == "to" || at(k + 1) == "at") {
        const std::size_t next = k + 2;
        const bool band_or_value =
            next < tokens.size() && (tokens[next].kind == TokenKind::number || at(next) == "within" ||
                                     at(next) == "-" || at(next) == "+" || at(next) == "±");
        if (band_or_value) return 0;
        // "settles to" after a noun of a value or in a sentence that asks
        // by "what" or "where"; "what gain does it settle to" asks that gain.
        if (settling::what_names_other_noun(tokens, k) == true) return 0;
        for (std::size_t j = k; j-- > 0 && !is_sentence_end(tokens[j]);)
            if (at(j) == "value" || at(j) == "what" || at(j) == "where" || at(j) == "level") return 2;
        return 0;
    }
    // "where does the output settle?": the place asked is a value. Words
    // for the long time it is watched go with it ("settle in the long run",
    // "settle eventually", "in the end").
    std::size_t after = k + 1;
    if (at(after) == "in" && at(after + 1) == "the" && at(after + 2) == "long" && at(after + 3) == "run")
        after += 4;
    else if (at(after) == "in" && at(after + 1) == "the" && at(after + 2) == "end")
        after += 3;
    else if (at(after) == "eventually" || at(after) == "ultimately" || at(after) == "finally")
        after += 1;
    const bool closes = after >= tokens.size() || is_sentence_end(tokens[after]) || at(after) == "down" ||
                        (after > k + 1 && at(after) == ",");
    if (!closes) return 0;
    for (std::size_t j = k; j-- > 0 && !is_sentence_end(tokens[j]);)
        if (at(j) == "where") return after - k + (at(after) == "down" ? 1 : 0);
    return 0;
}

// "What gain does the filter settle to?": the quantity named after "what"
// is asked at its limit, as "converges to" asks it.
bool settles_to_named_limit(std::span<const Token> tokens, std::size_t k) {
    if ((tokens[k].lower != "settle" && tokens[k].lower != "settles") || k + 2 >= tokens.size() ||
        tokens[k + 1].lower != "to" || tokens[k + 2].kind == TokenKind::number)
        return false;
    return settling::what_names_other_noun(tokens, k) == true;
}

// The words at tokens[k] that say the output is read once the response has
// settled, or 0: "once it settles", "after it has settled", "when the
// reading has settled down", "when it levels off", "once it has come to
// rest", "once settled", "after a long time", "in the
// end", "in the long run", "eventually", "given enough time", and "(and)
// wait" with no time after it ("apply 5 V and wait, ..."). A wait of a
// stated time ("wait 0.3 s") is a time, and a settling to a band ("once it
// settles within 2 %") a settling time: no settled value.
std::size_t long_run_words(std::span<const Token> tokens, std::size_t k) {
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < tokens.size() ? std::string_view(tokens[i].lower) : std::string_view();
    };
    // The clause ends there: "once it settles, ...", "... after it has
    // settled?", "once it settles after a step of 5 V".
    const auto closes = [&](std::size_t i) {
        return i >= tokens.size() || is_sentence_end(tokens[i]) ||
               among(at(i), {",", "after", "for", "and", "if", "following"});
    };
    static constexpr std::array<std::string_view, 12> kSubject = {"it",         "the",      "its",    "output",
                                                                  "reading",    "response", "system", "signal",
                                                                  "everything", "things",   "this",   "that"};
    static constexpr std::array<std::string_view, 8> kSettled = {
        "settles", "settled", "settle", "steadies", "stabilises", "stabilizes", "stabilised", "stabilized"};
    std::size_t m = k;
    if (among(at(m), {"once", "after", "when", "until", "till"})) {
        ++m;
        if (at(m) == "settled" || at(m) == "settling") return closes(m + 1) ? m + 1 - k : 0;
        if (at(k) == "after" && at(m) == "a" && (at(m + 1) == "long" || (at(m + 1) == "very" && at(m + 2) == "long"))) {
            m += at(m + 1) == "very" ? 3 : 2;
            if (at(m) != "time" && at(m) != "while") return 0;
            return closes(m + 1) ? m + 1 - k : 0;
        }
        const std::size_t subject = m;
        while (m < subject + 4 && among(at(m), kSubject)) ++m;
        if (m == subject) return 0;
        if (at(m) == "has" || at(m) == "have" || at(m) == "had" || at(m) == "is") ++m;
        // "when it levels off", "once it has come to rest".
        if (among(at(m), {"levels", "level", "levelled", "leveled"}) && at(m + 1) == "off")
            return closes(m + 2) ? m + 2 - k : 0;
        if (among(at(m), {"comes", "come", "came"}) && at(m + 1) == "to" && at(m + 2) == "rest")
            return closes(m + 3) ? m + 3 - k : 0;
        if (!among(at(m), kSettled)) return 0;
        ++m;
        if (at(m) == "down" || at(m) == "out") ++m;
        return closes(m) ? m - k : 0;
    }
    if (at(m) == "in" && at(m + 1) == "the" && (at(m + 2) == "end" || (at(m + 2) == "long" && at(m + 3) == "run")))
        return at(m + 2) == "end" ? 3 : 4;
    if (at(m) == "eventually" || at(m) == "ultimately") return 1;
    if (at(m) == "given" && at(m + 1) == "enough" && at(m + 2) == "time") return closes(m + 3) ? 3 : 0;
    if (at(m) == "wait" || at(m) == "waiting") {
        if (closes(m + 1)) return 1;
        if (at(m + 1) == "long" && at(m + 2) == "enough") return closes(m + 3) ? 3 : 0;
        if (at(m + 1) == "a" && (at(m + 2) == "while" || at(m + 2) == "bit")) return closes(m + 3) ? 3 : 0;
    }
    return 0;
}

// "If I feed it a steady 2 V, what voltage do I read once it settles?",
// "open the valve by 7 % and wait: how much does the flow change?", "in the
// end, what does it read?", "Apply 5 V and wait. What does it show?": a
// question of a level, or of how much it changes, said with words for the
// long run (in its sentence or closing the one before) asks the final
// value. So does "what does <the output> settle to" of a level. The asking
// clause, when it is words alone (and the answer's unit after "in"), is
// read as "what is the final value"; with a value or a formula in it only
// the words for the long run are. A sentence that states a time, or speaks
// of an error, a peak, a time, a gain or stability, asks something else and
// keeps its words.
std::vector<Token> read_settled_output_asks(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    // A loop closed around the function written, or an input that is no
    // step, settles elsewhere than the step response of that function: the
    // question keeps its words. A plant's name ("flow loop on line 3",
    // "position loop test") closes no loop.
    static constexpr std::array<std::string_view, 15> kNoOpenStep = {
        "feedback", "closed-loop", "closed",   "controller", "setpoint", "set-point", "reference",  "ramp",
        "impulse",  "sine",        "sinusoid", "sinusoidal", "parabola", "parabolic", "disturbance"};
    if (std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return among(t.lower, kNoOpenStep); }))
        return tokens;
    static constexpr std::array<std::string_view, 28> kOtherQuantity = {
        "error",     "errors",  "overshoot", "overshoots", "peak",      "peaks",     "time",
        "times",     "long",    "fast",      "quickly",    "soon",      "gain",      "gains",
        "phase",     "pole",    "poles",     "stable",     "unstable",  "stability", "margin",
        "bandwidth", "initial", "slope",     "rate",       "frequency", "damping",   "oscillate"};
    static constexpr std::array<std::string_view, 11> kTimeUnits = {"s",   "ms",   "sec", "secs",  "second", "seconds",
                                                                    "min", "mins", "h",   "hours", "later"};
    static constexpr std::array<std::string_view, 14> kLevelVerbs = {"read",    "reads",   "show",     "shows", "reach",
                                                                     "reaches", "display", "indicate", "give",  "get",
                                                                     "see",     "measure", "be",       "become"};
    static constexpr std::array<std::string_view, 14> kChangeVerbs = {
        "change", "changes", "rise",  "rises", "increase", "increases", "grow",
        "move",   "moves",   "climb", "drop",  "fall",     "shift",     "go"};
    static constexpr std::array<std::string_view, 7> kAuxiliaries = {"does",  "do",     "did", "will",
                                                                     "would", "should", "can"};
    const auto operation = [&](std::size_t i) {
        return i < n && tokens[i].kind == TokenKind::symbol && tokens[i].text.size() == 1 &&
               std::string_view("+-*/^()").find(tokens[i].text[0]) != std::string_view::npos;
    };
    std::vector<Token> out;
    out.reserve(n + 4);
    bool carried = false;  // the sentence before closed with words for the long run and asked nothing
    std::size_t b = 0;
    while (b < n) {
        std::size_t e = b;
        while (e < n && !is_sentence_end(tokens[e])) ++e;
        const std::size_t next = e < n ? e + 1 : e;
        std::vector<bool> drop(e - b, false);
        // Long-run words that are a clause of their own ("once it settles",
        // "and wait", "settle to") close the asking clause; an adverb
        // ("eventually", "in the end") may stand inside it.
        std::vector<bool> closing(e - b, false);
        bool marker = false, said_what = false;
        for (std::size_t k = b; k < e; ++k) {
            said_what = said_what || at(k) == "what";
            std::size_t len = long_run_words(tokens, k);
            // "what does the output of my plant settle to ...": the verb
            // says it of a level.
            if (!len && said_what && (at(k) == "settle" || at(k) == "settles") &&
                (at(k + 1) == "to" || at(k + 1) == "at") && k + 2 < n && tokens[k + 2].kind != TokenKind::number &&
                !among(at(k + 2), {"within", "-", "+", "±"}))
                len = 2;
            if (!len) continue;
            const bool clause = !among(at(k), {"eventually", "ultimately", "in"});
            for (std::size_t j = k; j < k + len && j < e; ++j) {
                drop[j - b] = true;
                closing[j - b] = clause;
            }
            // "and wait," goes with its "and".
            if ((at(k) == "wait" || at(k) == "waiting") && k > b && at(k - 1) == "and") drop[k - 1 - b] = true;
            marker = true;
            k += len - 1;
        }
        const bool long_run = marker || carried;
        // A stated time or another quantity outside the long-run words (a
        // rise time says "time"; "how much does it rise" asks the level).
        bool other = false;
        for (std::size_t k = b; long_run && k < e && !other; ++k) {
            if (drop[k - b]) continue;
            const Token& t = tokens[k];
            other = among(t.lower, kOtherQuantity) ||
                    (t.kind == TokenKind::number && k + 1 < e && among(at(k + 1), kTimeUnits) && !operation(k + 2)) ||
                    (t.lower == "t" && k + 1 < e && (tokens[k + 1].text == "=" || tokens[k + 1].text == "("));
        }
        // The asking clause: "what ... <verb of a level>", "what is the
        // <noun>", "how much does <subject> <verb of a change>".
        std::size_t ask = e;
        for (std::size_t k = b; long_run && !other && k < e && ask == e; ++k) {
            if (drop[k - b]) continue;
            if (at(k) == "what" || at(k) == "what's" || at(k) == "whats") {
                bool level = at(k) != "what" || at(k + 1) == "is" || at(k + 1) == "will";
                for (std::size_t j = k + 1; j < e && !level; ++j)
                    level = among(at(j), kLevelVerbs) || (drop[j - b] && (at(j) == "settle" || at(j) == "settles"));
                if (level) ask = k;
            } else if (at(k) == "how" && at(k + 1) == "much" && among(at(k + 2), kAuxiliaries)) {
                bool change = false;
                for (std::size_t j = k + 3; j < e && j < k + 9 && !drop[j - b] && !change; ++j)
                    change = among(at(j), kChangeVerbs);
                if (change) ask = k;
            }
        }
        carried = marker && ask == e && !other;
        if (ask == e) {
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(b),
                       tokens.begin() + static_cast<std::ptrdiff_t>(next));
            b = next;
            continue;
        }
        // The clause's words run from the asking word, over the long-run
        // words, to a mark or the sentence's end; a closing "in <unit>"
        // ("in m3/h", ", in volts") says the answer's unit.
        // The words from `from` over long-run words: where they end, and
        // whether a long-run clause closed them.
        const auto run_words = [&](std::size_t from) -> std::pair<std::size_t, bool> {
            std::size_t j = from;
            while (j < e) {
                if (drop[j - b]) {
                    const bool closes = closing[j - b];
                    while (j < e && drop[j - b]) ++j;
                    if (closes) return {j, true};
                } else if (tokens[j].kind == TokenKind::word && at(j) != "in") {
                    ++j;
                } else {
                    break;
                }
            }
            return {j, false};
        };
        const auto unit_tail = [&](std::size_t from) {
            if (at(from) != "in" || e - from > 5 || e - from < 2) return false;
            for (std::size_t j = from + 1; j < e; ++j)
                if (tokens[j].kind == TokenKind::number || tokens[j].kind == TokenKind::list) return false;
            return true;
        };
        // Where the read clause ends; past the end of the asking words when
        // the answer's unit closes the sentence.
        const auto clause_tail = [&](std::size_t end, bool closed) -> std::optional<std::size_t> {
            if (closed || end == e) return end;
            if (tokens[end].text == ",") return unit_tail(end + 1) ? e : end;
            if (unit_tail(end)) return e;
            return std::nullopt;
        };
        const auto [words_end, closed] = run_words(ask);
        std::optional<std::size_t> tail = clause_tail(words_end, closed);
        // "what does the output of (s + 4)/(s^2 + 3s + 2) read once it
        // settles": the final value of the function written.
        std::size_t formula_end = words_end;
        // "the output of G(s) = 2/(s + 4)": the function's letter opens it.
        const bool of_function = words_end > ask + 1 && function_letter(tokens[words_end - 1]) &&
                                 at(words_end - 2) == "of" && at(words_end) == "(";
        if (!tail && words_end > ask && (at(words_end - 1) == "of" || of_function)) {
            bool ratio = false;
            while (formula_end < e && tokens[formula_end].text != "," &&
                   !(tokens[formula_end].kind == TokenKind::word && char_count(tokens[formula_end].text) >= 2)) {
                ratio = ratio || tokens[formula_end].text == "/";
                ++formula_end;
            }
            const auto [verb_end, verb_closed] = run_words(formula_end);
            if (ratio && verb_end > formula_end) tail = clause_tail(verb_end, verb_closed);
            if (!ratio) tail.reset();
        }
        const bool words_alone = tail.has_value();
        for (std::size_t k = b; k < next; ++k) {
            if (k == ask && words_alone) {
                if (formula_end > words_end) {
                    // The subject after the auxiliary says what of the
                    // function settles: "what value does the step response
                    // of 5/(s+2) settle to" asks the step response's.
                    std::size_t subject = ask + 1;
                    while (subject < words_end && !among(at(subject), kAuxiliaries)) ++subject;
                    subject = subject < words_end ? subject + 1 : words_end;
                    append_words(out, "what is the final value of", tokens[k].space_before);
                    out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(subject),
                               tokens.begin() + static_cast<std::ptrdiff_t>(formula_end));
                } else {
                    append_words(out, "what is the final value", tokens[k].space_before);
                }
                k = *tail - 1;
                continue;
            }
            if (k < e && drop[k - b]) {
                // Without a clause to read, the long-run words themselves
                // say the final value.
                if (!words_alone && (k == b || !drop[k - 1 - b]))
                    append_words(out, "final value", tokens[k].space_before);
                continue;
            }
            out.push_back(tokens[k]);
        }
        b = next;
    }
    return out;
}

// Where a response ends up, said in everyday words, is its final value: "the
// steady-state output", "the steady state value of y(t)", "where does y(t)
// end up"; "the steady-state gain" is the DC gain. The steady-state error
// and a steady-state response to a sinusoid keep their words.
std::vector<Token> read_final_value_words(std::vector<Token> tokens) {
    static constexpr std::array<std::string_view, 4> kValueNouns = {"value", "output", "level", "reading"};
    // The steady-state gain of an estimator or a regulator is its constant
    // gain, not a DC gain ("Kalman filter steady state gain").
    static constexpr std::array<std::string_view, 6> kConstantGainOf = {"kalman",  "estimator", "observer",
                                                                        "riccati", "lqr",       "dlqr"};
    const bool gain_of_estimator =
        std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return among(t.lower, kConstantGainOf); });
    // The response's letter at infinity, or at t written while the limit
    // in time is said later: "y(infinity)", "c(∞)", "y(t) ... when t goes
    // to infinity". The error's letter keeps its own limit ("e(∞)"), and so
    // does a response whose transform is written ("Y(s) = ...: y(∞)?"),
    // which the final value theorem reads.
    bool transform = false;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k)
        transform = transform || ((tokens[k].lower == "y" || tokens[k].lower == "c") && tokens[k + 1].text == "(" &&
                                  tokens[k + 2].lower == "s");
    const auto response_letter = [&](std::size_t k) -> std::size_t {
        if (transform || k >= tokens.size() || (tokens[k].lower != "y" && tokens[k].lower != "c")) return 0;
        if (k + 3 >= tokens.size() || tokens[k + 1].text != "(" || tokens[k + 3].text != ")") return 0;
        const std::string& arg = tokens[k + 2].lower;
        if (arg == "infinity" || arg == "inf" || arg == "∞") return 4;
        if (arg != "t") return 0;
        for (std::size_t m = k + 4; m < tokens.size(); ++m)
            if (time_to_infinity(tokens, m)) return 4;
        return 0;
    };
    bool limit_said = false;
    std::vector<Token> out;
    out.reserve(tokens.size() + 4);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind != TokenKind::word) {
            out.push_back(t);
            continue;
        }
        if (const std::size_t n = response_letter(k)) {
            append_words(out, "final value", t.space_before);
            limit_said = true;
            k += n - 1;
            continue;
        }
        // "the steady error", "what steady error remains": the error at
        // steady state, as the capabilities write it.
        if (t.lower == "steady" && k + 1 < tokens.size() && tokens[k + 1].lower == "error") {
            append_words(out, "steady-state", t.space_before);
            continue;
        }
        std::size_t noun = 0;
        if (t.lower == "steady-state") noun = k + 1;
        if (t.lower == "steady" && k + 1 < tokens.size() && tokens[k + 1].lower == "state") noun = k + 2;
        if (noun > 0 && noun < tokens.size() && tokens[noun].kind == TokenKind::word) {
            const std::string_view w = tokens[noun].lower;
            if (among(w, kValueNouns)) {
                append_words(out, "final value", t.space_before);
                k = noun;
                continue;
            }
            if (w == "gain" && !gain_of_estimator) {
                append_words(out, "DC gain", t.space_before);
                k = noun;
                continue;
            }
        }
        // "as t goes to infinity", "when t -> inf", "t → ∞": the limit in
        // time is the final value. Only time's letter: "as s goes to
        // infinity" or "as K tends to infinity" is another limit.
        // After "where does y(t) end up" it says the same again.
        if (const std::size_t n = time_to_infinity(tokens, k)) {
            const bool said =
                limit_said || (out.size() >= 2 && out.back().lower == "value" && out[out.size() - 2].lower == "final");
            if (!said) append_words(out, "final value", t.space_before);
            k += n - 1;
            continue;
        }
        if (const std::size_t n = settled_value_words(tokens, k)) {
            append_words(out, "final value", t.space_before);
            k += n - 1;
            continue;
        }
        if (settles_to_named_limit(tokens, k)) {
            Token verb = t;
            verb.text = verb.lower = "converges";
            out.push_back(std::move(verb));
            continue;
        }
        // "end up", "ends up", "ending up": the final value. Things that
        // "end up in" a place ("poles that end up in the RHP") are no value,
        // and what the writer ends up with ("what denominator do I end up
        // with?") is what the working gives.
        const bool writer_ends =
            k > 0 && (tokens[k - 1].lower == "i" || tokens[k - 1].lower == "we" || tokens[k - 1].lower == "you");
        if ((t.lower == "end" || t.lower == "ends" || t.lower == "ending") && k + 1 < tokens.size() &&
            tokens[k + 1].lower == "up" && (k + 2 >= tokens.size() || tokens[k + 2].lower != "in") && !writer_ends) {
            append_words(out, "final value", t.space_before);
            ++k;
            continue;
        }
        out.push_back(t);
    }
    return out;
}

// "How long before it is within 2 % of the final value?", "when does the
// output get within 5 percent", "how long until it stays within ±2 %": a
// time asked until the response lies in a band of percent is its settling
// time, said as "settles within 2 %". The verb before "within" is read as
// "settles" only in a sentence that asks a time; elsewhere ("is the error
// within 2 %?", "a gain that keeps the error within 5 %") it keeps its words,
// and so does a band of time or of another unit ("within 2 s").
std::vector<Token> read_settling_band_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    static constexpr std::array<std::string_view, 14> kBeing = {"is",    "are",   "be",      "gets",   "get",
                                                                "stays", "stay",  "remains", "remain", "lies",
                                                                "lie",   "comes", "come",    "falls"};
    // The sentence around tokens[k] asks a time: "how long", "how soon",
    // "how much time", "how many seconds", "what time", or "when" opening it.
    const auto asks_time = [&](std::size_t k) {
        std::size_t begin = k;
        while (begin > 0 && !is_sentence_end(tokens[begin - 1])) --begin;
        for (std::size_t j = begin; j < n && !is_sentence_end(tokens[j]); ++j) {
            if (at(j) == "how" && (at(j + 1) == "long" || at(j + 1) == "soon")) return true;
            if (at(j) == "how" && (at(j + 1) == "much" || at(j + 1) == "many") &&
                (at(j + 2) == "time" || time_unit_word(at(j + 2))))
                return true;
            if (at(j) == "what" && (at(j + 1) == "time" || at(j + 1) == "moment" || at(j + 1) == "instant"))
                return true;
            if (at(j) == "when" && j == begin) return true;
            // "after (exactly) what time", "from what time on": a moment
            // asked from when on something holds.
            if (at(j) == "what" && j > begin &&
                (at(j - 1) == "after" || at(j - 1) == "from" ||
                 (j > begin + 1 && (at(j - 2) == "after" || at(j - 2) == "from"))))
                return true;
            // "the moment after which", "the time after which".
            if (at(j) == "after" && at(j + 1) == "which") return true;
        }
        return false;
    };
    // After the band, "of its final value" and "for good" or "again" say
    // what the band is around and that the response stays: the settling's
    // own words, which name no other result.
    const auto band_tail = [&](std::size_t m) {
        if (at(m) == "of" && (at(m + 1) == "its" || at(m + 1) == "the") &&
            (at(m + 2) == "final" || at(m + 2) == "steady-state") && (at(m + 3) == "value" || at(m + 3) == "output"))
            m += 4;
        if (at(m) == "for" && at(m + 1) == "good") return m + 2;
        if (at(m) == "again" || at(m) == "thereafter" || at(m) == "forever") return m + 1;
        return m;
    };
    const auto percent_at = [&](std::size_t m) {
        return m < n && tokens[m].kind == TokenKind::number &&
               (at(m + 1) == "%" || at(m + 1) == "percent" || at(m + 1) == "per");
    };
    std::vector<Token> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Token& t = tokens[k];
        if (among(t.lower, kBeing) && at(k + 1) == "within") {
            std::size_t m = k + 2;
            if (at(m) == "±" || at(m) == "+/-") ++m;
            if (at(m) == "+" && at(m + 1) == "/" && at(m + 2) == "-") m += 3;
            if (percent_at(m) && asks_time(k)) {
                append_words(out,
                             (t.lower == "be" || t.lower == "get" || t.lower == "stay" || t.lower == "remain" ||
                              t.lower == "lie" || t.lower == "come")
                                 ? "settle"
                                 : "settles",
                             t.space_before);
                for (std::size_t j = k + 1; j < m + 2; ++j) out.push_back(tokens[j]);
                k = band_tail(m + 2) - 1;
                continue;
            }
        }
        // "never leaves the 5 percent band (again)": the response stays in
        // the band, which is how it settles; asked as a time it is "settles
        // within 5 %".
        if (t.lower == "never" &&
            (at(k + 1) == "leaves" || at(k + 1) == "leave" || at(k + 1) == "exits" || at(k + 1) == "exit")) {
            std::size_t m = k + 2;
            if (at(m) == "the" || at(m) == "its") ++m;
            if (at(m) == "±" || at(m) == "+/-") ++m;
            const bool band = percent_at(m) && (at(m + 2) == "band" || at(m + 2) == "tolerance");
            if (band && asks_time(k)) {
                append_words(out, at(k + 1).ends_with('s') ? "settles within" : "settle within", t.space_before);
                out.push_back(tokens[m]);
                out.push_back(tokens[m + 1]);
                k = band_tail(m + 3) - 1;
                continue;
            }
        }
        out.push_back(t);
    }
    return out;
}

// The question states a value: a number or a list. A settling or an
// overshoot asked of something with no value ("how long will the lawsuit
// take to settle?") is no response's.
bool states_a_value(std::span<const Token> tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const Token& t) { return t.kind == TokenKind::number || t.kind == TokenKind::list; });
}

// The verb that ends a clause's subject from `from`: the first token of
// the sentence for which `verb` holds, after at least one token of the
// subject; none when the sentence ends first or the verb opens the clause.
template <class Verb>
std::optional<std::size_t> verb_after_subject(std::span<const Token> tokens, std::size_t from, Verb&& verb) {
    std::size_t k = from;
    while (k < tokens.size() && !is_sentence_end(tokens[k]) && !verb(k)) ++k;
    if (k >= tokens.size() || is_sentence_end(tokens[k]) || k == from) return std::nullopt;
    return k;
}

// A question "how <adverb> <auxiliary> <subject> <verb>" at `k` ("how
// long does the loop take", "how much will 1/(s+1) overshoot"): the first
// token of the subject and the verb's position.
struct HowClause {
    std::size_t subject = 0;
    std::size_t verb = 0;
};
template <class Verb>
std::optional<HowClause> how_clause_at(std::span<const Token> tokens, std::size_t k,
                                       std::span<const std::string_view> adverbs,
                                       std::span<const std::string_view> auxiliaries, Verb&& verb) {
    if (k + 3 >= tokens.size() || tokens[k].lower != "how" || !among(tokens[k + 1].lower, adverbs) ||
        !among(tokens[k + 2].lower, auxiliaries))
        return std::nullopt;
    const auto end = verb_after_subject(tokens, k + 3, verb);
    if (!end) return std::nullopt;
    return HowClause{k + 3, *end};
}

// "How quickly does 1/(2s+1) settle?", "how long does the loop take to
// settle within 2 %?", "how fast will it settle down?", "how long before the
// reading settles?": the time until the response settles is its settling
// time, read as "what is the (2 %) settling time of ...". Only a sentence
// that ends with the settling and its band: "how fast does it rise and
// settle", "how long does it take to settle the account" keep their words.
std::vector<Token> read_settling_speed_words(std::vector<Token> tokens) {
    if (!states_a_value(tokens)) return tokens;
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    const auto settle_verb = [&](std::size_t i) { return at(i) == "settle" || at(i) == "settles"; };
    const auto take_verb = [&](std::size_t i) { return at(i) == "take" || at(i) == "takes"; };
    static constexpr std::array<std::string_view, 4> kAdverbs = {"long", "fast", "quickly", "soon"};
    static constexpr std::array<std::string_view, 8> kAuxiliaries = {"does", "do",     "will",  "would",
                                                                     "did",  "before", "until", "till"};
    for (std::size_t k = 0; k + 3 < n; ++k) {
        // The subject runs to the verb: "settle", or "take (for X) to settle".
        const auto clause = how_clause_at(tokens, k, kAdverbs, kAuxiliaries,
                                          [&](std::size_t i) { return settle_verb(i) || take_verb(i); });
        if (!clause) continue;
        const std::string_view aux = at(k + 2);
        const bool until = aux == "before" || aux == "until" || aux == "till";
        std::size_t from = clause->subject, to = clause->verb;
        std::size_t verb = to;
        if (take_verb(to)) {
            if (until) continue;
            std::size_t j = to + 1;
            // "does it take for 1/(2s+1) to settle", "does it take 1/(2s+1) to
            // settle": the thing that settles comes after "take".
            if (j < n && at(j) != "to") {
                if (to != from + 1 || at(from) != "it") continue;
                if (at(j) == "for") ++j;
                from = j;
                const auto infinitive = verb_after_subject(tokens, j, [&](std::size_t i) { return at(i) == "to"; });
                if (!infinitive) continue;
                to = j = *infinitive;
            }
            if (at(j) != "to" || !settle_verb(j + 1)) continue;
            verb = j + 1;
        }
        if (at(to - 1) == "and" || at(to - 1) == "or") continue;
        // After the verb: "down", a band ("(to) within ±2 %", "to 5 percent")
        // and "of the final value", then the sentence's end.
        std::size_t m = verb + 1;
        if (at(m) == "down") ++m;
        if (at(m) == "to") ++m;
        if (at(m) == "within") ++m;
        if (at(m) == "±" || at(m) == "+/-") ++m;
        std::optional<std::size_t> band;
        if (m + 1 < n && tokens[m].kind == TokenKind::number && (at(m + 1) == "%" || at(m + 1) == "percent")) {
            band = m;
            m += 2;
            if (at(m) == "of") {
                std::size_t j = m + 1;
                bool final = false;
                while (j < n && !is_sentence_end(tokens[j])) {
                    final = final || at(j) == "final" || at(j) == "steady" || at(j) == "steady-state";
                    ++j;
                }
                if (!final) continue;
                m = j;
            }
        } else if (m != verb + 1 && at(m - 1) != "down") {
            continue;  // "settle to 2 V", "settle within 3 s": no band of percent
        }
        if (m < n && !is_sentence_end(tokens[m])) continue;
        std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
        const bool space = tokens[k].space_before;
        const bool pronoun = to == from + 1 && (at(from) == "it" || at(from) == "they");
        append_words(out, pronoun ? "what is its" : "what is the", space);
        if (band) {
            out.push_back(tokens[*band]);
            out.back().space_before = true;
            out.push_back(made_token("%", TokenKind::symbol, true));
        }
        append_words(out, pronoun ? "settling time" : "settling time of", true);
        if (!pronoun)
            for (std::size_t j = from; j < to; ++j) out.push_back(tokens[j]);
        for (std::size_t j = m; j < n; ++j) out.push_back(tokens[j]);
        return out;
    }
    return tokens;
}

// "How much does 25/(s^2+4s+25) overshoot?", "how far will the output
// overshoot its final value, in percent?": the amount a response overshoots
// by is its percent overshoot, read as "what is the percent overshoot of
// ...". Only a sentence that ends with the overshoot: "how much does it
// overshoot when K = 5" keeps its words.
std::vector<Token> read_overshoot_amount_words(std::vector<Token> tokens) {
    if (!states_a_value(tokens)) return tokens;
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    static constexpr std::array<std::string_view, 2> kAdverbs = {"much", "far"};
    static constexpr std::array<std::string_view, 6> kAuxiliaries = {"does", "do", "will", "would", "did", "can"};
    for (std::size_t k = 0; k + 3 < n; ++k) {
        const auto clause = how_clause_at(tokens, k, kAdverbs, kAuxiliaries,
                                          [&](std::size_t i) { return at(i) == "overshoot" || at(i) == "overshoots"; });
        if (!clause) continue;
        const std::size_t from = clause->subject, to = clause->verb;
        if (at(to - 1) == "and" || at(to - 1) == "or") continue;
        // After the verb: "its final value", "the steady-state value", and
        // ", in percent", then the sentence's end.
        std::size_t m = to + 1;
        if ((at(m) == "its" || at(m) == "the") &&
            among(at(m + 1), std::array<std::string_view, 4>{"final", "steady-state", "steady", "setpoint"})) {
            m += 2;
            if (at(m) == "state") ++m;
            if (at(m) == "value" || at(m) == "level" || at(m) == "reading") ++m;
        }
        if (at(m) == ",") ++m;
        if (at(m) == "in" && (at(m + 1) == "percent" || at(m + 1) == "%")) m += 2;
        if (m < n && !is_sentence_end(tokens[m])) continue;
        std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
        const bool pronoun = to == from + 1 && (at(from) == "it" || at(from) == "they");
        append_words(out, pronoun ? "what is its percent overshoot" : "what is the percent overshoot of",
                     tokens[k].space_before);
        // "the output of 9/(s^2 + 2s + 9)" overshoots as the function does.
        std::size_t subject = from;
        if (at(subject) == "the" && at(subject + 1) == "step" && at(subject + 2) == "response" &&
            at(subject + 3) == "of")
            subject += 4;
        else if (at(subject) == "the" &&
                 among(at(subject + 1), std::array<std::string_view, 3>{"output", "response", "reading"}) &&
                 at(subject + 2) == "of")
            subject += 3;
        if (subject >= to) subject = from;
        if (!pronoun)
            for (std::size_t j = subject; j < to; ++j) out.push_back(tokens[j]);
        for (std::size_t j = m; j < n; ++j) out.push_back(tokens[j]);
        return out;
    }
    return tokens;
}

// "Verify using the Routh criterion that s^3 + 4s^2 + 6s + 4 is stable.",
// "Show that the pair is controllable by the rank test.": a verdict to be
// shown by a named method asks that verdict, read as "using the Routh
// criterion, is s^3 + 4s^2 + 6s + 4 stable?". Only a sentence that ends with
// the verdict and the method: "show that it is unstable and hence find ..."
// keeps its words, and so does a claim shown with no method named.
std::vector<Token> read_shown_verdict_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    static constexpr std::array<std::string_view, 7> kShow = {"verify",  "show",        "prove",    "check",
                                                              "confirm", "demonstrate", "establish"};
    static constexpr std::array<std::string_view, 8> kVerdicts = {"stable",         "unstable",   "controllable",
                                                                  "uncontrollable", "observable", "unobservable",
                                                                  "stabilizable",   "detectable"};
    static constexpr std::array<std::string_view, 5> kMethodOpeners = {"using", "by", "via", "with", "from"};
    const auto method_opener = [&](std::size_t i) {
        return among(at(i), kMethodOpeners) || (at(i) == "according" && at(i + 1) == "to");
    };
    for (std::size_t k = 0; k + 4 < n; ++k) {
        if (!among(at(k), kShow)) continue;
        // A method said first: "Using the Routh criterion, verify that ...".
        std::size_t start = k;
        std::optional<std::pair<std::size_t, std::size_t>> method;
        if (k > 0 && tokens[k - 1].text == ",") {
            std::size_t j = k - 1;
            while (j > 0 && !is_sentence_end(tokens[j - 1])) --j;
            if (!method_opener(j) || k - 1 > j + 6) continue;
            method = std::make_pair(j, k - 1);
            start = j;
        } else if (k > 0 && !is_sentence_end(tokens[k - 1])) {
            continue;
        }
        // A method before "that": "verify using the Routh criterion that".
        std::size_t that = k + 1;
        if (!method && method_opener(that)) {
            std::size_t j = that;
            while (j < n && !is_sentence_end(tokens[j]) && at(j) != "that") ++j;
            if (at(j) != "that" || j > that + 6) continue;
            method = std::make_pair(that, j);
            that = j;
        }
        if (at(that) != "that") continue;
        // The clause: the system up to "is" (or "are") and the verdict.
        const auto copula =
            verb_after_subject(tokens, that + 1, [&](std::size_t i) { return at(i) == "is" || at(i) == "are"; });
        if (!copula) continue;
        const std::size_t verb = *copula;
        std::size_t verdict = verb + 1;
        if (at(verdict) == "asymptotically" || at(verdict) == "marginally" || at(verdict) == "not") ++verdict;
        if (!among(at(verdict), kVerdicts)) continue;
        std::size_t end = verdict + 1;
        // Or a method after the verdict: "... is stable by the Routh test".
        if (!method && method_opener(end)) {
            std::size_t j = end;
            while (j < n && !is_sentence_end(tokens[j])) ++j;
            if (j > end + 6) continue;
            method = std::make_pair(end, j);
            end = j;
        }
        if (!method || (end < n && !is_sentence_end(tokens[end]))) continue;
        std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(start));
        append_words(out, "using", tokens[start].space_before);
        // "according to the criterion", "by the test": the method's words
        // after their opener.
        std::size_t first = method->first + 1;
        if (at(method->first) == "according") ++first;
        for (std::size_t j = first; j < method->second; ++j) out.push_back(tokens[j]);
        out.push_back(made_token(",", TokenKind::symbol, false));
        append_words(out, at(verb) == "are" ? "are" : "is", true);
        for (std::size_t j = that + 1; j < verb; ++j) out.push_back(tokens[j]);
        for (std::size_t j = verb + 1; j <= verdict; ++j) out.push_back(tokens[j]);
        out.push_back(made_token("?", TokenKind::symbol, false));
        for (std::size_t j = end + 1; j < n; ++j) out.push_back(tokens[j]);
        return out;
    }
    return tokens;
}

// "Check controllability of A = ..., B = ...", "Verify the observability
// of ...", "I want to check controllability": a test verb that opens a
// sentence or a wish and takes a structural property as its object asks
// that property, as
// "determine controllability of ..." does. Left as it is, the opener reads
// as a statement, the rank test finds no result asked and the Gramian,
// which a question must name, answers alone.
std::vector<Token> read_checked_property_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    static constexpr std::array<std::string_view, 4> kTests = {"check", "verify", "test", "assess"};
    static constexpr std::array<std::string_view, 4> kProperties = {"controllability", "observability",
                                                                    "stabilizability", "detectability"};
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (!among(at(k), kTests)) continue;
        // At the start of a sentence, after "please", or after a wish to
        // do it ("I want to check", "we need to verify").
        const bool opens = k == 0 || is_sentence_end(tokens[k - 1]) || at(k - 1) == "please" ||
                           (k > 1 && at(k - 1) == "to" && among(at(k - 2), {"want", "need", "like", "have"}));
        if (!opens) continue;
        const std::size_t object = at(k + 1) == "the" ? k + 2 : k + 1;
        if (!among(at(object), kProperties)) continue;
        const bool capital = !tokens[k].text.empty() && tokens[k].text.front() != tokens[k].lower.front();
        Token verb = made_token(capital ? "Determine" : "determine", TokenKind::word, tokens[k].space_before);
        tokens[k] = verb;
    }
    return tokens;
}

// Two transfer functions summed ("the outputs of 2/(s+1) and 1/(s+5) are
// added", "the sum of ...", "2/(s+1) plus 1/(s+5)", "two paths feed the same
// summing junction") are connected in parallel; two that follow one
// another ("connected one after the other", "the product of ...",
// "multiplied") are connected in series. Read as "in parallel" and "in
// series". A question of a loop ("feedback", "closed") sums its signals at
// the loop's junction, which these words do not say.
std::vector<Token> read_connection_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    std::size_t ratios = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::string_view w = at(k);
        if (w == "feedback" || w == "loop" || w == "closed" || w == "closed-loop" || w == "fb") return tokens;
        if (tokens[k].text == "/" && k > 0 && (tokens[k + 1].text == "(" || tokens[k + 1].kind == TokenKind::number))
            ++ratios;
    }
    if (ratios < 2) return tokens;
    std::vector<Token> out;
    out.reserve(n + 4);
    bool changed = false;
    for (std::size_t k = 0; k < n; ++k) {
        const Token& t = tokens[k];
        const std::string_view w = at(k);
        if ((w == "added" || w == "summed") && k > 0 &&
            (at(k - 1) == "are" || at(k - 1) == "is" || at(k - 1) == "be")) {
            append_words(out, "connected in parallel", t.space_before);
            changed = true;
            continue;
        }
        if (w == "sum" && at(k + 1) == "of") {
            append_words(out, "parallel connection", t.space_before);
            changed = true;
            continue;
        }
        if (w == "summing" && (at(k + 1) == "junction" || at(k + 1) == "point" || at(k + 1) == "node")) {
            append_words(out, "parallel", t.space_before);
            changed = true;
            continue;
        }
        if (w == "plus" && k > 0 && tokens[k - 1].text == ")" &&
            (tokens[k + 1 < n ? k + 1 : k].kind == TokenKind::number || at(k + 1) == "(")) {
            append_words(out, "in parallel with", t.space_before);
            changed = true;
            continue;
        }
        if (w == "one" && at(k + 1) == "after" && at(k + 2) == "the" && at(k + 3) == "other") {
            append_words(out, "in series", t.space_before);
            k += 3;
            changed = true;
            continue;
        }
        if (w == "product" && at(k + 1) == "of") {
            append_words(out, "series connection", t.space_before);
            changed = true;
            continue;
        }
        if (w == "multiplied" && k > 0 && (at(k - 1) == "are" || at(k - 1) == "is" || at(k - 1) == "be")) {
            append_words(out, "connected in series", t.space_before);
            changed = true;
            continue;
        }
        out.push_back(t);
    }
    return changed ? out : tokens;
}

// "output at step 2", "after step 3": a step counted by its number is a
// sample of a discrete system ("at sample 2"), and of a continuous one no
// time at all: the number is dropped there rather than read as t or as the
// step's size. A step with a unit ("at step 2 s"), a step of a procedure
// named with "of" and a step's size ("a step of 2") keep their words.
std::vector<Token> read_step_index_words(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto at = [&](std::size_t i) -> std::string_view {
        return i < n ? std::string_view(tokens[i].lower) : std::string_view();
    };
    const bool discrete = std::any_of(tokens.begin(), tokens.end(), discrete_word) || order_hold(tokens);
    std::vector<Token> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const bool counted = (at(k) == "at" || at(k) == "after") && at(k + 1) == "step" && k + 2 < n &&
                             tokens[k + 2].kind == TokenKind::number &&
                             tokens[k + 2].text.find_first_not_of("0123456789") == std::string::npos &&
                             !stated_unit_after(tokens, k + 2) && at(k + 3) != "of" && at(k + 3) != "%";
        if (!counted) {
            out.push_back(tokens[k]);
            continue;
        }
        if (discrete) {
            out.push_back(tokens[k]);
            append_words(out, "sample", true);
            out.push_back(tokens[k + 2]);
        }
        k += 2;
    }
    return out;
}

// The norm written in its notation, "||G||_2" or "‖G‖₂" the H2 norm and
// "||G||_inf" or "||G||_∞" the H-infinity norm, as the words naming them.
// The bars close around one function letter, with "(s)" after it or not,
// and the subscript says which norm; bars with no subscript name no norm
// and stay as written.
std::vector<Token> read_norm_notation(std::vector<Token> tokens) {
    const auto bar = [&](std::size_t k) { return k < tokens.size() && tokens[k].text == "|"; };
    // The width of the double bar at tokens[k], or 0.
    const auto double_bar = [&](std::size_t k) -> std::size_t {
        if (k < tokens.size() && tokens[k].text == "‖") return 1;
        return bar(k) && bar(k + 1) && !tokens[k + 1].space_before ? 2 : 0;
    };
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::size_t open = double_bar(k);
        std::size_t m = k + open;
        if (open == 0 || m >= tokens.size() || !function_letter(tokens[m])) {
            out.push_back(tokens[k]);
            continue;
        }
        ++m;
        if (m + 2 < tokens.size() && tokens[m].text == "(" && tokens[m + 1].lower == "s" && tokens[m + 2].text == ")")
            m += 3;
        const std::size_t close = double_bar(m);
        m += close;
        std::string subscript;
        if (close > 0 && m < tokens.size() && !tokens[m].space_before) {
            subscript = tokens[m].lower;
            if (subscript == "_" && m + 1 < tokens.size() && !tokens[m + 1].space_before) subscript = tokens[++m].lower;
            if (subscript.starts_with("_")) subscript.erase(0, 1);
            if (subscript.starts_with("h")) subscript.erase(0, 1);
        }
        std::string_view words;
        if (subscript == "2" || subscript == "₂") words = "H2 norm";
        if (subscript == "∞" || subscript == "inf" || subscript == "infinity") words = "H-infinity norm";
        if (words.empty()) {
            out.push_back(tokens[k]);
            continue;
        }
        append_words(out, words, tokens[k].space_before);
        k = m;
    }
    return out;
}

// The index knows the word's "-ing" form: "settle", "settles" and "settled"
// of "settling".
bool known_verb_form(const CapabilityIndex& index, std::string_view word) {
    std::string stem(word);
    for (std::string_view ending : {"es", "ed", "s"})
        if (stem.ends_with(ending) && char_count(stem) > ending.size() + 2) {
            stem.resize(stem.size() - ending.size());
            break;
        }
    const std::string without_e = stem.ends_with('e') ? stem.substr(0, stem.size() - 1) : stem;
    for (const std::string& form : {stem + "ing", stem + "eing", without_e + "ing"})
        if (index.idf.contains(std::string_view(form))) return true;
    return false;
}

// The scored candidates with the procedures whose outputs a question word
// names by symbol ("is it stable?" asks the `stable` of a stability test):
// each such word adds what a word of an output's meaning adds, and a
// procedure that no word scored joins the candidates.
std::vector<std::pair<std::size_t, float>> with_output_symbols(const CapabilityIndex& index,
                                                               std::vector<std::pair<std::size_t, float>> candidates,
                                                               const Query& query) {
    const float n = static_cast<float>(std::max<std::size_t>(index.entries.size(), 1));
    bool added = false;
    for (const QueryToken& token : query) {
        // The index keys a symbol as `symbol_key` writes it ("M_r" is "Mr",
        // "ω_r" is "wr"); a short word is a symbol only when written with
        // an underscore.
        const std::string& word = token.front().word;
        const std::string key = symbol_key(word);
        const auto at = index.output_symbols.find(std::string_view(key));
        if (at == index.output_symbols.end() || char_count(word) < 3) continue;
        const float weight = kOutputSymbolWeight * std::log(n / static_cast<float>(at->second.size()) + 1.0f);
        for (std::uint32_t entry : at->second) {
            auto c =
                std::find_if(candidates.begin(), candidates.end(), [&](const auto& p) { return p.first == entry; });
            if (c == candidates.end())
                candidates.emplace_back(entry, weight);
            else
                c->second += weight;
            added = true;
        }
    }
    if (added)
        std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return index.entries[a.first].key < index.entries[b.first].key;
        });
    return candidates;
}

// The procedures an output symbol written with an underscore names
// ("M_r", "t_s"): such a symbol asks that output, so its procedures are
// read even when the question's other words score a dozen others higher.
std::vector<std::uint32_t> written_output_symbols(const CapabilityIndex& index, const Query& query) {
    std::vector<std::uint32_t> out;
    for (const QueryToken& token : query) {
        const std::string& word = token.front().word;
        if (word.find('_') == std::string::npos) continue;
        const auto at = index.output_symbols.find(std::string_view(symbol_key(word)));
        if (at != index.output_symbols.end()) out.insert(out.end(), at->second.begin(), at->second.end());
    }
    return out;
}

// The question's tokens without the negation of a stated bound: "an
// overshoot of no more than 18 %" or "not less than 45 degrees" states the
// value a design meets at its limit, which the reading takes as the value.
std::vector<Token> bounds_unsaid(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 8> kComparatives = {"more", "greater", "higher",  "larger",
                                                                      "less", "lower",   "smaller", "fewer"};
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const bool bound = (tokens[k].lower == "no" || tokens[k].lower == "not") && k + 3 < tokens.size() &&
                           among(tokens[k + 1].lower, kComparatives) && tokens[k + 2].lower == "than" &&
                           tokens[k + 3].kind == TokenKind::number;
        if (!bound) out.push_back(tokens[k]);
    }
    return out;
}

// The question counts roots in a part of the plane: "how many poles lie in
// the right half plane", "how many closed-loop poles are in the RHP", "how
// many roots of ... in the left half-plane". A few words may stand between
// "how many" and the counted noun; "how many seconds" asks a measure, and
// "how many poles does G have" counts the list the poles answer.
bool asks_count_of_roots(std::span<const Token> tokens) {
    bool region = false;
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
        region = region || (tokens[k].lower == "half" && (tokens[k + 1].lower == "plane" || tokens[k + 1].text == "-"));
    for (const Token& t : tokens) region = region || t.lower == "half-plane";
    // "have a positive real part" is the right half plane said by the roots.
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k)
        region = region || (tokens[k].lower == "positive" && tokens[k + 1].lower == "real" &&
                            normalize_word(tokens[k + 2].lower) == "part");
    if (!region) return false;
    static constexpr std::array<std::string_view, 12> kCounted = {
        "poles",         "pole",      "roots",      "root",      "zeros",    "eigenvalues",
        "encirclements", "encircles", "asymptotes", "crossings", "branches", "changes"};
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].lower != "how" || tokens[k + 1].lower != "many") continue;
        for (std::size_t m = k + 2; m < tokens.size() && m < k + 6; ++m) {
            if (tokens[m].kind != TokenKind::word) break;
            if (among(tokens[m].lower, kCounted)) return true;
        }
    }
    return false;
}

// A complete reading that asks a count ("how many closed-loop poles are in
// the right half plane") comes before one that answers a list of the
// counted things, when it scores near it; every complete reading whose
// asked result is no count is left in doubt, for the poles themselves are
// no answer to "how many".
void order_count_readings(const Model& model, std::span<const Token> tokens, std::vector<Reading>& readings) {
    if (!asks_count_of_roots(tokens)) return;
    const auto counts = [&](const Reading& r) {
        const ProcedureSpec* p = r.target ? find_procedure(model.procedures, r.key) : nullptr;
        return p && std::any_of(p->outputs.begin(), p->outputs.end(),
                                [&](const OutputSpec& o) { return o.symbol == *r.target && o.kind == "integer"; });
    };
    const auto reference = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
    if (reference == readings.end() || counts(*reference)) return;
    const auto count = std::find_if(reference + 1, readings.end(), [&](const Reading& r) {
        return r.clean() && counts(r) && r.score >= kNamedResultShare * reference->score;
    });
    if (count != readings.end()) std::rotate(reference, count, count + 1);
    for (Reading& r : readings)
        if (r.clean() && !counts(r)) r.doubts.push_back("the question asks how many, and this result is no count");
}

// A word as the negation list holds it: lower case, without apostrophes.
std::string plain_word(const Token& t) {
    return t.kind == TokenKind::word ? remove_char(t.lower, '\'') : std::string();
}

// The negations that turn nothing a capability reads: the closing "or not"
// of a yes-or-no question ("stable or not?", "whether or not it is
// controllable") and a hedge about the user's own knowing ("I'm not sure
// how ...", "I can't figure out ...", "don't know where to start", "I've
// no idea how ..."), "without" before the instability a limit keeps off,
// the "if not" that follows a claim put to the check ("Am I right that Ki
// = 10? If not, what is it?") and a "not" inside a claim someone else
// made that the question asks to check ("my friend says it is not stable.
// Is he right?"): the asked result answers the claim either way. Their
// positions in `tokens`.
// The word at `k` sits in a claim someone else made ("my friend says",
// "the book claims", "a colleague reckons"), in the clause after the claim
// verb, and a later sentence asks whether the claim holds ("Is he right?",
// "is that correct?", "true?").
bool in_checked_claim(std::span<const Token> tokens, std::size_t k) {
    static constexpr std::array<std::string_view, 9> kClaiming = {"says",    "said",     "claims", "claimed", "reckons",
                                                                  "insists", "insisted", "told",   "tells"};
    static constexpr std::array<std::string_view, 4> kChecks = {"right", "correct", "true", "wrong"};
    const auto word_at = [&](std::size_t j) { return plain_word(tokens[j]); };
    std::size_t start = k;
    while (start > 0 && !is_sentence_end(tokens[start - 1])) --start;
    bool claimed = false;
    for (std::size_t j = start; j < k; ++j) {
        const std::string v = word_at(j);
        // The claim is another's: "I said" puts the user's own doubt.
        if (among(v, kClaiming) && j > start && word_at(j - 1) != "i" && word_at(j - 1) != "we") claimed = true;
    }
    if (!claimed) return false;
    std::size_t end = k;
    while (end < tokens.size() && !is_sentence_end(tokens[end])) ++end;
    // The check is asked after the claim: a sentence with "right",
    // "correct", "true" or "wrong" that asks about "he", "she", "they",
    // "it", "that" or "this".
    for (std::size_t j = end; j + 1 < tokens.size(); ++j) {
        const std::string v = word_at(j);
        if (v != "is" && v != "are" && v != "was") continue;
        const std::string who = word_at(j + 1);
        if (who != "he" && who != "she" && who != "they" && who != "it" && who != "that" && who != "this") continue;
        if (j + 2 < tokens.size() && among(word_at(j + 2), kChecks)) return true;
    }
    return false;
}

std::vector<std::size_t> unturning_negations(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 11> kKnowing = {
        "sure", "certain", "confident", "know", "understand", "remember", "recall", "idea", "follow", "tell", "clear"};
    static constexpr std::array<std::string_view, 6> kAsked = {"how", "why", "what", "where", "which", "it"};
    static constexpr std::array<std::string_view, 6> kSubjects = {"i", "im", "ive", "we", "were", "really"};
    static constexpr std::array<std::string_view, 17> kWays = {"how",     "why",  "what", "where", "which", "when",
                                                               "whether", "if",   "i",    "im",    "about", "in",
                                                               "of",      "that", "this", "my",    "it"};
    static constexpr std::array<std::string_view, 5> kMeans = {"formula", "method", "steps", "answer", "way"};
    static constexpr std::array<std::string_view, 5> kMild = {"really", "quite", "totally", "entirely", "even"};
    const auto word_at = [&](std::size_t k) { return k < tokens.size() ? plain_word(tokens[k]) : std::string(); };
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string w = plain_word(tokens[k]);
        // "without driving it unstable", "without losing stability", "without
        // the loop oscillating": the limit the question asks about, said as
        // what must not happen, within six words of the clause.
        if (w == "without") {
            // "without moving the 4 rad/s crossover", "without changing the
            // gain": the value named stays as given, which every reading
            // takes it as.
            static constexpr std::array<std::string_view, 7> kKeeping = {
                "moving", "changing", "shifting", "altering", "affecting", "disturbing", "touching"};
            if (among(word_at(k + 1), kKeeping)) {
                out.push_back(k);
                continue;
            }
            for (std::size_t j = k + 1; j < tokens.size() && j < k + 7 && tokens[j].kind != TokenKind::symbol; ++j) {
                const std::string v = word_at(j);
                if (v == "unstable" || v == "instability" || v.starts_with("oscillat") ||
                    (v == "stability" && (word_at(j - 1) == "losing" || word_at(j - 1) == "lose"))) {
                    out.push_back(k);
                    break;
                }
            }
            continue;
        }
        if (w != "not" && w != "no" && w != "dont" && w != "cant" && w != "cannot") continue;
        if (w == "no") {
            // "part no. MX-4420-B", "No. 3": the number of a thing, no
            // negation.
            static constexpr std::array<std::string_view, 10> kNumbered = {
                "part", "model", "serial", "item", "order", "catalog", "catalogue", "drawing", "ref", "job"};
            const bool dotted = k + 2 < tokens.size() && tokens[k + 1].text == "." && !tokens[k + 1].space_before;
            if (dotted && (tokens[k + 2].kind == TokenKind::number || (k > 0 && among(word_at(k - 1), kNumbered)))) {
                out.push_back(k);
                continue;
            }
            // "(no input needed)", "no initial state required": what the
            // question says it does not need turns nothing asked.
            std::size_t j = k + 1;
            while (j < tokens.size() && j < k + 4 && tokens[j].kind == TokenKind::word && word_at(j) != "needed" &&
                   word_at(j) != "required" && word_at(j) != "more" && word_at(j) != "less")
                ++j;
            if (j > k + 1 && (word_at(j) == "needed" || word_at(j) == "required") &&
                (j + 1 == tokens.size() || tokens[j + 1].kind == TokenKind::symbol)) {
                out.push_back(k);
                continue;
            }
        }
        // "If not, what is it?": the negated claim is the one just asked,
        // and what follows asks the result again.
        if (w == "not" && k > 0 && word_at(k - 1) == "if" && (k == 1 || is_sentence_end(tokens[k - 2])) &&
            (k + 1 == tokens.size() || tokens[k + 1].kind == TokenKind::symbol)) {
            out.push_back(k);
            continue;
        }
        if (w == "not" && in_checked_claim(tokens, k)) {
            out.push_back(k);
            continue;
        }
        // "or not" that ends the clause, or "whether or not".
        if (w == "not" && k > 0 && word_at(k - 1) == "or" &&
            (k + 1 == tokens.size() || tokens[k + 1].kind == TokenKind::symbol ||
             (k > 1 && word_at(k - 2) == "whether"))) {
            out.push_back(k);
            continue;
        }
        // A hedge: said by the user (or opening the clause) and governing a
        // word of knowing, or "figure out", "work out", "get how", "see why".
        const bool said_by_user = k == 0 || tokens[k - 1].kind == TokenKind::symbol || among(word_at(k - 1), kSubjects);
        if (!said_by_user) continue;
        std::size_t j = k + 1;
        while (among(word_at(j), kMild)) ++j;
        if (word_at(j) == "seem" && word_at(j + 1) == "to") j += 2;
        const std::string verb = word_at(j);
        // What is not known is the user's way, not a value: "not sure how",
        // "don't know where to start", "can't remember the formula"; "I
        // don't know the damping ratio" says an input is missing.
        const std::string next = word_at(j + 1);
        const bool about_the_way = j + 1 >= tokens.size() || tokens[j + 1].kind == TokenKind::symbol ||
                                   among(next, kWays) || (next == "the" && among(word_at(j + 2), kMeans));
        const bool knowing = about_the_way && (w == "no" ? verb == "idea" : among(verb, kKnowing) && verb != "idea");
        const bool finding = w != "no" && (((verb == "figure" || verb == "work") && word_at(j + 1) == "out") ||
                                           ((verb == "get" || verb == "see") && among(word_at(j + 1), kAsked)));
        if (knowing || finding) out.push_back(k);
    }
    return out;
}

// A negation that leaves out a part of the ideal model ("neglecting
// friction", "ignore the sensor dynamics", "no load"): the negation's
// position and the content words it governs, those after it up to the
// clause's end. A governed number, list or sign ("without the 4/(ζωn)
// rule", "ignore the 2% band") makes it no such negation.
struct LeftOut {
    std::size_t at = 0;
    std::vector<std::string> words;
    bool absent = false;  // said absent by a participle ("no input needed")
};

std::vector<LeftOut> left_out_parts(std::span<const Token> tokens) {
    static constexpr std::array<std::string_view, 8> kLeaving = {"neglect", "neglecting", "ignore",    "ignoring",
                                                                 "omit",    "omitting",   "excluding", "without"};
    std::vector<LeftOut> out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string w = plain_word(tokens[k]);
        const bool leaving = among(w, kLeaving);
        if (!leaving && w != "no") continue;
        LeftOut part{k, {}};
        bool plain = true;
        std::size_t m = k + 1;
        for (; m < tokens.size() && m < k + 6; ++m) {
            if (tokens[m].kind == TokenKind::symbol &&
                (tokens[m].text == "," || tokens[m].text == ":" || tokens[m].text == ";" || tokens[m].text == "." ||
                 tokens[m].text == ")"))
                break;
            if (tokens[m].kind != TokenKind::word) {
                plain = false;
                break;
            }
            const std::string g = plain_word(tokens[m]);
            // "no input needed", "no load applied": the participle after the
            // part says only that it is absent.
            static constexpr std::array<std::string_view, 8> kAbsent = {"needed",   "required", "applied", "present",
                                                                        "involved", "used",     "acting",  "assumed"};
            if (!leaving && m > k + 1 && among(g, kAbsent)) {
                part.absent = true;
                continue;
            }
            if (!is_stop_word(g)) part.words.push_back(normalize_word(g));
        }
        // The governed words end the clause: a run that goes on ("no zeros in
        // the RHP", "without the feedback of G") is not read here.
        const bool ends = m == tokens.size() || tokens[m].kind == TokenKind::symbol;
        // "no" leaves out one thing ("no load"), the other words a few.
        if (plain && ends && !part.words.empty() && (leaving || part.words.size() == 1)) out.push_back(std::move(part));
    }
    return out;
}

// The tokens not marked to drop, in their order.
std::vector<Token> kept_tokens(std::vector<Token> tokens, const std::vector<bool>& drop) {
    if (std::none_of(drop.begin(), drop.end(), [](bool d) { return d; })) return tokens;
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (!drop[k]) out.push_back(std::move(tokens[k]));
    return out;
}

// A sentence or an aside in parentheses that says its own values are not
// needed ("..., but that's not needed here.", "(Its open loop was 40/(s(s+7)),
// just for background.)", "irrelevant", "for reference only") states no
// value of the question: it is left out. One that asks ("?", "what",
// "find") or holds no number stays, and so does everything else, since a
// clause left out wrongly could only lose a value the reading then asks for.
std::vector<Token> without_background_clauses(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto word = [&](std::size_t k, std::string_view w) { return k < n && tokens[k].lower == w; };
    const auto marker_at = [&](std::size_t k) {
        const std::string_view w = tokens[k].lower;
        if (w == "irrelevant" || w == "unneeded") return true;
        if ((w == "needed" || w == "required" || w == "relevant") && k > 0 &&
            (word(k - 1, "not") || word(k - 1, "isn't") || word(k - 1, "aren't") || word(k - 1, "wasn't")))
            return true;
        if (w == "for" && word(k + 1, "background")) return true;
        if (w == "as" && word(k + 1, "background")) return true;
        if (w == "for" && word(k + 1, "reference"))
            return word(k + 2, "only") || (k > 0 && (word(k - 1, "just") || word(k - 1, "only") ||
                                                     word(k - 1, "purely") || word(k - 1, "merely")));
        return false;
    };
    const auto ends_sentence = [&](std::size_t k) { return is_sentence_end(tokens[k]); };
    std::vector<bool> drop(n, false);
    for (std::size_t m = 0; m < n; ++m) {
        if (tokens[m].kind != TokenKind::word || !marker_at(m)) continue;
        // The clause around the marker: back to a sentence end or the "("
        // that opens the aside, forward to a sentence end or its ")".
        std::size_t begin = m, depth = 0;
        bool aside = false;
        while (begin > 0) {
            const Token& t = tokens[begin - 1];
            if (t.text == ")")
                ++depth;
            else if (t.text == "(") {
                if (depth == 0) {
                    aside = true;
                    --begin;
                    break;
                }
                --depth;
            } else if (depth == 0 && ends_sentence(begin - 1))
                break;
            --begin;
        }
        std::size_t end = m + 1;
        depth = 0;
        bool closed = !aside;
        while (end < n) {
            const Token& t = tokens[end];
            if (t.text == "(")
                ++depth;
            else if (t.text == ")") {
                if (depth == 0) {
                    if (aside) {
                        ++end;
                        closed = true;
                    }
                    break;
                }
                --depth;
            } else if (!aside && depth == 0 && ends_sentence(end)) {
                ++end;
                break;
            }
            ++end;
        }
        if (!closed) continue;
        // An aside inside a sentence is left out only at a sentence's end
        // or start: elsewhere the words either side of it would meet ("zeta
        // 0.6 (wn 3, not needed) - overshoot" is no "0.6 - overshoot").
        if (aside && !(begin == 0 || ends_sentence(begin - 1) || end == n || ends_sentence(end))) continue;
        bool asks = false, number = false;
        for (std::size_t k = begin; k < end; ++k) {
            // A clause with a request word, or "where" (a connector elsewhere),
            // asks something.
            asks =
                asks || tokens[k].text == "?" ||
                (tokens[k].kind == TokenKind::word && (is_request_word(tokens[k].lower) || tokens[k].lower == "where"));
            number = number || tokens[k].kind == TokenKind::number || tokens[k].kind == TokenKind::list;
        }
        // A question that is all one clause keeps it.
        if (asks || !number || (begin == 0 && end == n)) continue;
        for (std::size_t k = begin; k < end; ++k) drop[k] = true;
    }
    std::vector<Token> out = kept_tokens(std::move(tokens), drop);
    if (!out.empty()) out.front().space_before = true;
    return out;
}

// A sentence after the question has been asked that only remarks on it
// asks nothing and states no value: a doubt ("I am not sure about the
// complex ones."), a claim of a source ("The lab sheet claims marginal."), a
// purpose ("I want to compare it with what my filter converges to."), a
// courtesy or a signature ("Please verify.", "Thanks in advance, Lena",
// "Regards, Omar") or the form of the answer ("Yes or no."). It is left out,
// so that its words neither become the asked ones nor turn the question's
// meaning ("not"). Only a sentence after one that asks (a "?", or a request
// word opening it) is a remark; one that holds a number, a list, a symbol
// other than ",", "'" and "!", a capitalised short name ("PI", "ZOH") or a
// unit word stays, as does one that opens with a request word or holds a
// choice of an input ("The book says positive feedback.", "My teacher says a
// ramp input."), since it may say a value or a qualifier of the asked result.
std::vector<Token> without_closing_remarks(std::vector<Token> tokens, const Model& model) {
    const std::size_t n = tokens.size();
    const auto is = [&](std::size_t k, std::string_view w) { return k < n && tokens[k].lower == w; };
    // Sentences as [begin, end) spans, each with its closing mark.
    std::vector<std::pair<std::size_t, std::size_t>> sentences;
    for (std::size_t k = 0, begin = 0; k < n; ++k)
        if (is_sentence_end(tokens[k]) || k + 1 == n) {
            // A run of marks ("?!", "...") closes one sentence.
            while (k + 1 < n && is_sentence_end(tokens[k + 1])) ++k;
            sentences.emplace_back(begin, k + 1);
            begin = k + 1;
        }
    if (sentences.size() < 2) return tokens;
    const auto opening_word = [&](std::size_t begin, std::size_t end) {
        std::size_t k = begin;
        while (k < end &&
               (is(k, "please") || is(k, "also") || is(k, "now") || is(k, "and") || is(k, "so") || is(k, "then")))
            ++k;
        return k;
    };
    const auto asks = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            if (tokens[k].text == "?") return true;
        const std::size_t first = opening_word(begin, end);
        return first < end && (request_word_at(tokens, first) || is(first, "where"));
    };
    // A doubt or a check of something the sentence goes on to name ("not
    // sure which band to use", "check whether the loop is stable") asks it.
    const auto asks_after = [&](std::size_t k, std::size_t end) {
        for (std::size_t j = k + 1; j < end; ++j)
            if (among(tokens[j].lower, {"whether", "if", "which", "what", "how", "when", "that"})) return true;
        return false;
    };
    const auto remark_marker = [&](std::size_t k, std::size_t begin, std::size_t end) {
        const std::string_view w = tokens[k].lower;
        // A doubt of the writer. An opinion ("I think the phase one", "I
        // guess they want the damped frequency") may say which result is
        // meant, and stays.
        if (w == "unsure") return !asks_after(k, end);
        if (w == "sure") {
            for (std::size_t j = begin; j < k; ++j)
                if (is(j, "not") || tokens[j].lower.ends_with("n't")) return !asks_after(k, end);
        }
        // A claim that a source makes.
        if (among(w, {"claims", "claimed", "says", "said", "insists", "suggests"})) return true;
        // The purpose of asking: "to compare it with ...", "to double-check".
        if (k > begin && is(k - 1, "to") &&
            among(w, {"compare", "check", "double-check", "cross-check", "verify", "confirm"}))
            return !is(k + 1, "whether") && !is(k + 1, "if") && !is(k + 1, "that");
        // A courtesy or a signature.
        if (among(w, {"thanks", "thank", "regards", "cheers"})) return true;
        if (w == "please" && k + 1 < n && among(tokens[k + 1].lower, {"verify", "check", "confirm", "help", "advise"}))
            return k + 2 >= end || is_sentence_end(tokens[k + 2]) || is(k + 2, "it") || is(k + 2, "this") ||
                   is(k + 2, "my");
        // The form of the answer.
        return w == "yes" && is(k + 1, "or") && is(k + 2, "no");
    };
    // "Thanks, and the bandwidth too": a sentence that adds to what is asked
    // is no remark.
    const auto adds = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            if (is(k, "also") || is(k, "too") || (is(k, "as") && is(k + 1, "well")) ||
                (is(k, "and") && (is(k + 1, "the") || is(k + 1, "its") || is(k + 1, "what"))))
                return true;
        return false;
    };
    // The choices of the model's inputs, written in lower case.
    const auto choice_word = [&](std::string_view w) {
        for (const ProcedureSpec& p : model.procedures)
            for (const InputSpec& in : p.inputs)
                for (const std::string& c : in.choices)
                    if (lower_case(c) == w) return true;
        return false;
    };
    const auto states_something = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const Token& t = tokens[k];
            if (t.kind == TokenKind::number || t.kind == TokenKind::list) return true;
            if (t.kind == TokenKind::symbol && !is_sentence_end(t) && t.text != "," && t.text != "'" && t.text != "!")
                return true;
            if (t.kind != TokenKind::word) continue;
            // "PI", "ZOH", "dB": a short capitalised name may be a choice
            // or a unit; a name that opens a signature is one capital only.
            const bool short_name = char_count(t.text) <= 4 && std::count_if(t.text.begin(), t.text.end(), [](char c) {
                                                                   return c >= 'A' && c <= 'Z';
                                                               }) >= 2;
            // A name written with a capital inside the sentence may be the
            // method asked ("I want to verify it with Routh."), unless it
            // signs the sentence after its last comma ("Regards, Omar").
            const bool signature =
                k > begin && tokens[k - 1].text == "," && (k + 1 == end || is_sentence_end(tokens[k + 1]));
            const bool capital_name = k > begin && t.text[0] >= 'A' && t.text[0] <= 'Z' && t.text != "I" &&
                                      !t.text.starts_with("I'") && !signature;
            // A remark on which loop is meant ("I suspect the closed loop is
            // meant.") or on its feedback says what is asked.
            const bool loop_word =
                among(t.lower, {"closed", "open", "closed-loop", "open-loop", "loop", "feedback", "unity"});
            if (short_name || capital_name || loop_word || choice_word(t.lower) || t.lower == "db" ||
                among(t.lower, {"decibel", "decibels", "degree", "degrees", "radian", "radians", "hz", "hertz",
                                "percent", "seconds", "second"}))
                return true;
        }
        return false;
    };
    std::vector<bool> drop(n, false);
    bool asked = false;
    for (const auto& [begin, end] : sentences) {
        if (!asked) {
            asked = asks(begin, end);
            continue;
        }
        if (asks(begin, end) || states_something(begin, end) || adds(begin, end)) continue;
        bool remark = false;
        for (std::size_t k = begin; k < end && !remark; ++k)
            remark = tokens[k].kind == TokenKind::word && remark_marker(k, begin, end);
        if (remark)
            for (std::size_t k = begin; k < end; ++k) drop[k] = true;
    }
    return kept_tokens(std::move(tokens), drop);
}

// A label that numbers the question in a notebook, an exam or a list ("run
// 3:", "Problem 4.", "Q2)", "test #2 -", "3)") names no value: it is left
// out. A value written so ("gain 3: ...") has no label word and stays.
// An exam question in parts ("(a) Sketch the root locus ... (b) Find the
// gain K at which ... (c) Comment on ..."): the parts that ask a drawing or
// words ("sketch", "draw", "comment", "discuss", "explain", "describe")
// are no result to compute, and are left out when another part asks one;
// the marks of the parts kept go too. Parts are marked "(a)" or "a)" (or
// "(i)") at the start of a sentence, in order from the first letter.
std::vector<Token> without_described_parts(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const std::vector<PartMark> marks = part_marks(tokens, PartMarkPlace::opening);
    if (marks.size() < 2) return tokens;
    static constexpr std::array<std::string_view, 11> kDescribing = {"sketch",  "draw",     "comment",   "discuss",
                                                                     "explain", "describe", "interpret", "justify",
                                                                     "label",   "mark",     "outline"};
    std::vector<bool> described(marks.size(), false);
    std::size_t kept = 0;
    for (std::size_t p = 0; p < marks.size(); ++p) {
        const std::size_t first = marks[p].at + marks[p].length;
        const std::size_t end = p + 1 < marks.size() ? marks[p + 1].at : n;
        described[p] = first < n && among(tokens[first].lower, kDescribing);
        // A part that writes the system ("(i) Sketch the root locus of G(s)
        // = K/(s(s + 4)(s + 6))") gives what the other parts ask about, and
        // stays.
        for (std::size_t k = first; described[p] && k < end; ++k)
            if (tokens[k].text == "=" || tokens[k].text == "/" || tokens[k].text == "[" ||
                tokens[k].kind == TokenKind::list)
                described[p] = false;
        kept += !described[p];
    }
    // The numbers of a list of steps ("1) Model: ... 2) Data: ... 3) Find
    // ...") are no values, whatever its steps ask.
    const bool numbered = tokens[marks[0].at].kind == TokenKind::number;
    if (kept == 0 || (kept == marks.size() && !numbered)) return tokens;
    std::vector<bool> drop(n, false);
    for (std::size_t p = 0; p < marks.size(); ++p) {
        const std::size_t begin = marks[p].at;
        const std::size_t end = p + 1 < marks.size() ? marks[p + 1].at : n;
        // A kept part keeps its letter, which says the order the results
        // are asked in; a step's number goes.
        const std::size_t mark_end = numbered ? begin + marks[p].length : begin;
        for (std::size_t k = begin; k < (described[p] ? end : mark_end); ++k) drop[k] = true;
    }
    return kept_tokens(std::move(tokens), drop);
}

// A statement the writer takes back and says again ("A model with poles at
// -2 and -5 ... sorry: G(s) = (6s^2 + 18s + 12)/(...)", "The gain is 4.
// Correction: the gain is 5."): the sentence before a correction that opens
// its own sentence ("Sorry:", "Sorry, I meant", "I meant:", "Correction:",
// "Scratch that,") is left out with the marker, when the correction writes
// a value of its own. A "sorry" that writes no value ("Sorry, I'm new to
// this") corrects nothing.
std::vector<Token> without_taken_back_statement(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto is = [&](std::size_t j, std::string_view w) { return j < n && tokens[j].lower == w; };
    for (std::size_t k = 1; k < n; ++k) {
        if (!is_sentence_end(tokens[k - 1])) continue;
        std::size_t after = 0;
        if ((is(k, "sorry") || is(k, "correction") || is(k, "oops")) && k + 1 < n && tokens[k + 1].text == ":")
            after = k + 2;
        else if (is(k, "sorry") && k + 3 < n && tokens[k + 1].text == "," && is(k + 2, "i") &&
                 (is(k + 3, "meant") || is(k + 3, "mean")))
            after = k + 4;
        else if (is(k, "i") && is(k + 1, "meant") && k + 2 < n && tokens[k + 2].text == ":")
            after = k + 3;
        else if (is(k, "scratch") && is(k + 1, "that"))
            after = k + 2;
        if (after == 0) continue;
        if (after < n && (tokens[after].text == ":" || tokens[after].text == ",")) ++after;
        // The correction writes a value in its sentence.
        bool value = false;
        for (std::size_t j = after; j < n && !is_sentence_end(tokens[j]) && !value; ++j)
            value = tokens[j].kind == TokenKind::number || tokens[j].kind == TokenKind::list;
        if (!value) continue;
        // The sentence taken back: from the end of the one before it (the
        // dots of "..." end no sentence of their own).
        std::size_t begin = k - 1;
        while (begin > 0 && is_sentence_end(tokens[begin - 1])) --begin;
        while (begin > 0 && !is_sentence_end(tokens[begin - 1])) --begin;
        if (begin + 1 >= k) continue;
        std::vector<bool> drop(n, false);
        for (std::size_t j = begin; j < after; ++j) drop[j] = true;
        return kept_tokens(std::move(tokens), drop);
    }
    return tokens;
}

std::vector<Token> without_question_label(std::vector<Token> tokens) {
    static constexpr std::array<std::string_view, 17> kLabels = {
        "run",  "test", "trial", "case",       "question", "problem", "exercise", "ex",     "q",
        "part", "item", "task",  "experiment", "lab",      "hw",      "homework", "example"};
    const auto label_word = [](std::string_view w) { return among(w, kLabels); };
    const auto small_count = [](const Token& t) {
        return t.kind == TokenKind::number && t.value >= 0 && t.value < 1000 && std::floor(t.value) == t.value &&
               t.text.find_first_not_of("0123456789") == std::string::npos;
    };
    std::size_t k = 0;
    bool worded = false;
    if (!tokens.empty() && tokens[0].kind == TokenKind::word) {
        // "Q2" written as one word.
        const std::string& w = tokens[0].lower;
        const std::size_t digits = w.find_first_of("0123456789");
        if (digits != std::string::npos && digits > 0 && label_word(std::string_view(w).substr(0, digits)) &&
            w.find_first_not_of("0123456789", digits) == std::string::npos) {
            k = 1;
            worded = true;
        } else if (label_word(w)) {
            k = 1;
            if (k < tokens.size() && tokens[k].text == "#") ++k;
            if (k >= tokens.size() || !small_count(tokens[k])) return tokens;
            ++k;
            worded = true;
        }
    }
    if (!worded) {
        if (tokens.empty() || !small_count(tokens[0])) return tokens;
        k = 1;
    }
    if (k >= tokens.size()) return tokens;
    const std::string_view mark = tokens[k].text;
    const bool closes =
        tokens[k].kind == TokenKind::symbol && (mark == ":" || mark == ")" || (worded && (mark == "." || mark == "-")));
    if (!closes || k + 1 >= tokens.size() || !tokens[k + 1].space_before) return tokens;
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k + 1));
    tokens.front().space_before = true;
    return tokens;
}

// A symbol token of one character among `chars`.
bool one_of_symbols(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}
// "pi" or "π" written where a number stands ("from 0 to π", "2 pi times
// 50", "pi/2", "= pi") is the number π, no PI controller: it is read as a
// number, so that a question whose only link to the field was that word
// is outside it. "PI" in capitals, "a PI", "PI controller" and "PI
// settings" stay the controller.
std::vector<Token> read_pi_numbers(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto operator_at = [&](std::size_t k) { return k < n && one_of_symbols(tokens[k], "*/^+-=()"); };
    const auto number_at = [&](std::size_t k) { return k < n && tokens[k].kind == TokenKind::number; };
    for (std::size_t k = 0; k < n; ++k) {
        Token& t = tokens[k];
        if (t.kind != TokenKind::word || (t.lower != "pi" && t.lower != "π") || t.text == "PI") continue;
        const bool after = k > 0 && (number_at(k - 1) || operator_at(k - 1));
        const bool before = k + 1 < n && one_of_symbols(tokens[k + 1], "*/^)");
        // A bound of a range of numbers: "from 0 to pi", "between -pi and pi".
        const bool bound = k >= 3 && (tokens[k - 1].lower == "to" || tokens[k - 1].lower == "and") &&
                           number_at(k - 2) && (tokens[k - 3].lower == "from" || tokens[k - 3].lower == "between");
        if (!after && !before && !bound) continue;
        // Written in digits, so that no word list sees the controller's
        // name in it.
        t.kind = TokenKind::number;
        t.value = *read_arithmetic_word(t.lower);  // pi as arithmetic in one word reads it
        t.text = t.lower = "3.141592653589793";
    }
    return tokens;
}

// A value written as a small expression of numbers ("zeta = 1/2", "T =
// 1/100 s", "K = 10^3", "wn = 2*pi*5", "1.2 × 10^-4", "sqrt(2)/2", "2π")
// is read as the one number it makes, so that no reading places its first
// number alone. Only a run that stands as a value is read: one that no
// operator, bracket or variable joins to more ("(s+1)/2", "1/(s+2)",
// "1/2s", "10/2 s + 1" stay as written), and no date ("12/03/2024").
namespace {
bool pi_number(const Token& t) { return t.kind == TokenKind::number && t.text == "3.141592653589793"; }
}  // namespace

std::vector<Token> read_arithmetic_values(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto symbol_at = [&](std::size_t k, std::initializer_list<std::string_view> marks) {
        return k < n && tokens[k].kind == TokenKind::symbol &&
               std::find(marks.begin(), marks.end(), tokens[k].text) != marks.end();
    };
    const auto number_at = [&](std::size_t k) { return k < n && tokens[k].kind == TokenKind::number; };
    // An operand at k: a number, "(" number ")" or "sqrt(" number ")";
    // returns its value and the position after it.
    const auto operand = [&](std::size_t k) -> std::optional<std::pair<double, std::size_t>> {
        if (number_at(k)) return std::pair(tokens[k].value, k + 1);
        // "10^-3" written with the sign apart.
        if (symbol_at(k, {"-", "−"}) && number_at(k + 1) && !tokens[k + 1].space_before && k > 0 &&
            symbol_at(k - 1, {"^"}))
            return std::pair(-tokens[k + 1].value, k + 2);
        if (symbol_at(k, {"("}) && number_at(k + 1) && symbol_at(k + 2, {")"}))
            return std::pair(tokens[k + 1].value, k + 3);
        if (k < n && tokens[k].kind == TokenKind::word && (tokens[k].lower == "sqrt" || tokens[k].lower == "√") &&
            symbol_at(k + 1, {"("}) && number_at(k + 2) && symbol_at(k + 3, {")"}) && tokens[k + 2].value >= 0)
            return std::pair(std::sqrt(tokens[k + 2].value), k + 4);
        return std::nullopt;
    };
    // The operator at k ('*', '/', '^', '×', '·', or "x" before "10^"), and
    // the position after it.
    const auto op_at = [&](std::size_t k) -> std::optional<std::pair<char, std::size_t>> {
        if (k >= n) return std::nullopt;
        const Token& t = tokens[k];
        if (t.kind == TokenKind::symbol) {
            if (t.text == "*" || t.text == "×" || t.text == "·" || t.text == "⋅") return std::pair('*', k + 1);
            if (t.text == "/") return std::pair('/', k + 1);
            if (t.text == "^") return std::pair('^', k + 1);
        }
        if (t.kind == TokenKind::word && t.lower == "x" && number_at(k + 1) && tokens[k + 1].value == 10.0 &&
            symbol_at(k + 2, {"^"}))
            return std::pair('*', k + 1);
        // "2π", "2 pi": a number right before π multiplies it.
        if (pi_number(t)) return std::pair('*', k);
        return std::nullopt;
    };
    // A time is named right before the run: a word naming a time, or a
    // symbol then "=" ("T = 1/100 s").
    static constexpr std::array<std::string_view, 9> kTimeWords = {"period", "time",  "interval", "delay", "constant",
                                                                   "every",  "after", "tau",      "theta"};
    const auto timed = [&](std::size_t k) {
        if (k >= 2 && symbol_at(k - 1, {"="}) && tokens[k - 2].kind == TokenKind::word) return true;
        for (std::size_t j = k; j-- > 0 && j + 3 > k;)
            if (tokens[j].kind == TokenKind::word && among(tokens[j].lower, kTimeWords)) return true;
        return false;
    };
    // Tokens are copied, not moved: the checks look back at the ones before.
    std::vector<Token> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n;) {
        const auto first = operand(k);
        const bool joined_before = k > 0 && (symbol_at(k - 1, {"*", "/", "^", "+", "-", "(", ")", "×", "·", "⋅"}) ||
                                             (tokens[k - 1].kind == TokenKind::word && !tokens[k].space_before));
        if (!first || joined_before) {
            out.push_back(tokens[k]);
            ++k;
            continue;
        }
        std::vector<double> values{first->first};
        std::vector<char> ops;
        std::size_t end = first->second;
        while (const auto op = op_at(end)) {
            const auto next = operand(op->second);
            if (!next) break;
            // π right after π, or a number after π with no operator, is no
            // product of the run.
            if (op->second == end && !number_at(end - 1)) break;
            ops.push_back(op->first);
            values.push_back(next->first);
            end = next->second;
        }
        const std::size_t slashes = static_cast<std::size_t>(std::count(ops.begin(), ops.end(), '/'));
        bool fold = !ops.empty() && !(slashes >= 2 && slashes == ops.size());
        // Nothing may join the run to more after it: an operator, a
        // bracket, a signed number or a variable written against it.
        if (fold && end < n) {
            const Token& after = tokens[end];
            if (symbol_at(end, {"*", "/", "^", "(", "+", "-", "×", "·", "⋅"})) fold = false;
            if (after.kind == TokenKind::number && !after.space_before) fold = false;
            if (after.kind == TokenKind::word && !after.space_before) fold = false;
            // "T = 1/100 s" and "a sampling period of 1/50 s" are times;
            // "G(s) = 1/2 s" and "1/100 s + 1" may be a transfer function,
            // and stay as written.
            if (after.kind == TokenKind::word && (after.lower == "s" || after.lower == "z") &&
                (symbol_at(end + 1, {"^", "+", "-", "*", "/", "(", ")"}) || number_at(end + 1) || !timed(k)))
                fold = false;
        }
        // The run is worked out by the one evaluator of arithmetic the
        // English commands use too: powers first, then products and
        // quotients from the left.
        double value = 0.0;
        if (fold) {
            std::string text = plain_decimal(values[0]);
            for (std::size_t i = 0; i < ops.size(); ++i) text += ops[i] + plain_decimal(values[i + 1]);
            const std::optional<double> worked = read_arithmetic_word(text);
            fold = worked.has_value();
            if (worked) value = *worked;
        }
        if (!fold) {
            out.push_back(tokens[k]);
            ++k;
            continue;
        }
        Token t;
        t.kind = TokenKind::number;
        t.value = value;
        t.text = t.lower = plain_decimal(value);
        t.space_before = tokens[k].space_before;
        out.push_back(std::move(t));
        k = end;
    }
    return out;
}

// A matrix or list with letters among its entries whose values the
// question gives elsewhere ("A = [1 T; 0 1], B = [T^2/2; T] with T = 1/10
// s", "A = [0 1; -k -c] where k = 4 and c = 2") is the list of the numbers
// they make: each letter is its value, and an entry is worked out by the
// arithmetic of values ("T^2/2" of T = 0.1 is 0.005). Only a list whose
// every letter has one number given ("T = 0.1", never "T = 2 + s") is read
// so; a list with a letter given no value stays as written. The values
// that only stood for the letters are said by the list then, and their
// clause ("with T = 1/10 s") is left out; a letter written elsewhere too
// keeps its value there.
namespace {
bool list_symbol_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool list_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '[' || c == ']'; }

// The entry with each letter replaced by its value, worked out; nothing
// when a letter has no value or the entry is no arithmetic of values.
std::optional<double> list_entry_value(std::string_view entry,
                                       const std::vector<std::pair<std::string, double>>& values,
                                       std::vector<std::size_t>& letters) {
    std::string text;
    for (std::size_t i = 0; i < entry.size();) {
        // "1e-3": the exponent of a number, no letter.
        const bool exponent =
            (entry[i] == 'e' || entry[i] == 'E') && i > 0 && std::isdigit(static_cast<unsigned char>(entry[i - 1])) &&
            i + 1 < entry.size() &&
            (std::isdigit(static_cast<unsigned char>(entry[i + 1])) || entry[i + 1] == '-' || entry[i + 1] == '+');
        if (exponent || !std::isalpha(static_cast<unsigned char>(entry[i]))) {
            text += entry[i++];
            continue;
        }
        std::size_t end = i;
        while (end < entry.size() && list_symbol_char(entry[end])) ++end;
        const std::string_view name = entry.substr(i, end - i);
        const auto at = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        if (at == values.end()) return std::nullopt;
        letters.push_back(static_cast<std::size_t>(at - values.begin()));
        // "2T": a number written against the letter multiplies it.
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.')) text += '*';
        if (at->second < 0.0 && !text.empty() && text.back() != '*' && text.back() != '/' && text.back() != '^')
            return std::nullopt;
        text += plain_decimal(at->second);
        i = end;
    }
    if (const std::optional<double> plain = parse_float_text(text)) return plain;
    return read_arithmetic_word(text);
}
}  // namespace

std::vector<Token> read_list_symbols(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    // A list of values stands apart with two entries or more: "y[k-1]" and
    // "x[k+1]" index a signal by its sample.
    const auto lettered = [](const Token& t) {
        if (t.kind != TokenKind::list || !t.space_before) return false;
        std::size_t entries = 0;
        for (std::size_t i = 0; i < t.text.size();) {
            while (i < t.text.size() && list_separator(t.text[i])) ++i;
            if (i < t.text.size()) ++entries;
            while (i < t.text.size() && !list_separator(t.text[i])) ++i;
        }
        return entries >= 2 && std::any_of(t.text.begin(), t.text.end(),
                                           [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    if (std::none_of(tokens.begin(), tokens.end(), lettered)) return tokens;
    // The letters given one number each: "T = 0.1" with no operator on
    // either side of it.
    const auto operator_at = [&](std::size_t k) {
        return k < n && tokens[k].kind == TokenKind::symbol &&
               (tokens[k].text == "*" || tokens[k].text == "/" || tokens[k].text == "^" || tokens[k].text == "+" ||
                tokens[k].text == "-" || tokens[k].text == "(" || tokens[k].text == "=");
    };
    std::vector<std::pair<std::string, double>> values;
    std::vector<std::string> twice;
    std::vector<std::size_t> given;  // the position of each letter's "="
    for (std::size_t k = 0; k + 2 < n; ++k) {
        const Token& t = tokens[k];
        // The variable of a transform ("s", "z") is no value.
        if (t.kind != TokenKind::word || t.text.size() > 3 || !std::isalpha(static_cast<unsigned char>(t.text[0])) ||
            t.lower == "s" || t.lower == "z" || !std::all_of(t.text.begin(), t.text.end(), list_symbol_char) ||
            tokens[k + 1].text != "=" || tokens[k + 2].kind != TokenKind::number ||
            !std::isfinite(tokens[k + 2].value) || operator_at(k + 3) || (k > 0 && operator_at(k - 1)) ||
            (k + 3 < n && !tokens[k + 3].space_before && tokens[k + 3].kind != TokenKind::symbol))
            continue;
        const auto at = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == t.text; });
        if (at != values.end()) {
            twice.push_back(t.text);
            continue;
        }
        values.emplace_back(t.text, tokens[k + 2].value);
        given.push_back(k);
    }
    for (const std::string& w : twice) {
        const auto at = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == w; });
        if (at == values.end()) continue;
        given.erase(given.begin() + (at - values.begin()));
        values.erase(at);
    }
    if (values.empty()) return tokens;
    std::vector<bool> said(values.size(), false);
    for (Token& t : tokens) {
        if (!lettered(t)) continue;
        std::string out;
        std::vector<std::size_t> letters;
        bool read = true;
        for (std::size_t i = 0; i < t.text.size() && read;) {
            if (list_separator(t.text[i])) {
                out += t.text[i++];
                continue;
            }
            std::size_t end = i;
            while (end < t.text.size() && !list_separator(t.text[end])) ++end;
            const std::string_view entry = std::string_view(t.text).substr(i, end - i);
            i = end;
            if (std::none_of(entry.begin(), entry.end(),
                             [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
                out += entry;
                continue;
            }
            const std::size_t before = letters.size();
            const std::optional<double> value = list_entry_value(entry, values, letters);
            if (!value) {
                read = false;
                break;
            }
            // Fifteen digits: "T^2/2" of T = 0.1 is 0.005, not the last bit
            // its arithmetic leaves.
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.15g", *value);
            out += letters.size() == before ? std::string(entry) : plain_decimal(std::strtod(digits, nullptr));
        }
        if (!read) continue;
        t.text = t.lower = out;
        for (std::size_t v : letters) said[v] = true;
    }
    // The clause of a letter that only the lists wrote: "with T = 0.1 s",
    // ", k = 4", "and c = 2".
    std::vector<bool> drop(n, false);
    for (std::size_t v = 0; v < values.size(); ++v) {
        if (!said[v]) continue;
        const std::size_t k = given[v];
        const bool elsewhere = std::any_of(tokens.begin(), tokens.end(), [&](const Token& t) {
            return &t != &tokens[k] && t.kind == TokenKind::word && t.text == values[v].first;
        });
        if (elsewhere) continue;
        std::size_t end = k + 3;
        if (const auto unit = stated_unit_after(tokens, k + 2)) end += unit->count;
        for (std::size_t j = k; j < end && j < n; ++j) drop[j] = true;
        if (k > 0 && (tokens[k - 1].text == "," || tokens[k - 1].lower == "with" || tokens[k - 1].lower == "where" ||
                      tokens[k - 1].lower == "and"))
            drop[k - 1] = true;
    }
    return kept_tokens(std::move(tokens), drop);
}

// ---- Claims of the writer beside the question ----

// The sentence from `begin` checks the claim before it: "Correct?", "Is
// that right?", "Am I right?".
bool checks_claim_at(std::span<const Token> tokens, std::size_t begin) {
    std::size_t end = begin;
    while (end < tokens.size() && !is_sentence_end(tokens[end])) ++end;
    if (end >= tokens.size() || tokens[end].text != "?") return false;
    std::string check;
    for (std::size_t k = begin; k < end; ++k) check += (check.empty() ? "" : " ") + tokens[k].lower;
    static constexpr std::array<std::string_view, 12> kChecks = {
        "correct",       "right",      "is that so",   "is that right", "is that correct", "is this correct",
        "is this right", "am i right", "is that true", "true",          "am i correct",    "is it correct"};
    return among(check, kChecks);
}

// The check that closes the sentence ending at `end` after a comma:
// "..., correct?", "..., right?", "..., is that right?". The position of
// its comma, or nothing.
std::optional<std::size_t> closing_check_at(std::span<const Token> tokens, std::size_t end) {
    if (end >= tokens.size() || tokens[end].text != "?") return std::nullopt;
    std::size_t comma = end;
    while (comma > 0 && end - comma <= 4 && tokens[comma - 1].kind == TokenKind::word) --comma;
    if (comma == 0 || comma == end || tokens[comma - 1].text != ",") return std::nullopt;
    std::string check;
    for (std::size_t k = comma; k < end; ++k) check += (check.empty() ? "" : " ") + tokens[k].lower;
    static constexpr std::array<std::string_view, 9> kChecks = {
        "correct", "right", "is that right", "is that correct", "am i right", "true", "am i correct", "yes", "ok"};
    if (!among(check, kChecks)) return std::nullopt;
    return comma - 1;
}

// A claim of the writer beside the question ("hoping for s^2 + 6s + 8", "my
// textbook says the overshoot is 20 %", "I get 0.45", "should be at -1 and
// -3") states a value of a result to be checked, not an input. The values
// of a claim are those right after its marker or after a copula ("is",
// "are", "be", "of", "at", "as") up to a condition that starts another
// clause ("when the overshoot is 20 %", "for a step of 2" once a value was
// claimed), with their units and the values joined to them by "and", "or"
// or ",".
// The position after the verb of the clause from `begin` ("closed-loop
// poles at -2.4 ± j5.1 give", "the polynomial ... has", "the gain is"),
// within its sentence, or nothing.
std::optional<std::size_t> after_clause_verb(std::span<const Token> tokens, std::size_t begin) {
    static constexpr auto kVerbs = std::to_array<std::string_view>(
        {"is",     "are",   "was",   "were",     "gives",   "give",   "gave", "has", "have", "had",
         "yields", "yield", "means", "produces", "produce", "equals", "lies", "lie", "sits", "sit"});
    for (std::size_t j = begin; j < tokens.size() && !is_sentence_end(tokens[j]); ++j)
        if (tokens[j].kind == TokenKind::word && among(tokens[j].lower, kVerbs)) return j + 1;
    return std::nullopt;
}

// The sentence from `begin` asks whether the claim before it holds: a
// check checks_claim_at reads, or "Is he right?", "Is that so?", "Was she
// wrong?".
bool claim_checked_at(std::span<const Token> tokens, std::size_t begin) {
    if (checks_claim_at(tokens, begin)) return true;
    const auto is = [&](std::size_t j, std::initializer_list<std::string_view> words) {
        return j < tokens.size() && std::find(words.begin(), words.end(), tokens[j].lower) != words.end();
    };
    return is(begin, {"is", "are", "was", "were"}) && is(begin + 1, {"he", "she", "they", "that", "this", "it"}) &&
           is(begin + 2, {"right", "correct", "true", "so", "wrong"}) && begin + 3 < tokens.size() &&
           tokens[begin + 3].text == "?";
}

bool claim_marker_at(std::span<const Token> tokens, std::size_t k, std::size_t& after, bool& after_verb) {
    const auto is = [&](std::size_t j, std::string_view w) { return j < tokens.size() && tokens[j].lower == w; };
    const std::string_view w = tokens[k].lower;
    after = k + 1;
    after_verb = false;
    // A claim put as the question's own check ("Is it true that poles at
    // -2 ± 4j give 20 % overshoot?", "Am I right that Ki = 10 for ...?"),
    // or another's claim a later sentence checks ("Someone claimed the
    // polynomial has its slowest poles at -1. Is that so?"): the clause's
    // subject is what the claim is about, and the values after its verb are
    // claimed.
    if (w == "that" && k >= 1 &&
        (is(k - 1, "true") || is(k - 1, "right") || is(k - 1, "correct") || is(k - 1, "sure")) && k >= 3 &&
        (is(k - 3, "is") || is(k - 3, "am") || is(k - 3, "are"))) {
        std::size_t end = k;
        while (end < tokens.size() && !is_sentence_end(tokens[end])) ++end;
        const std::optional<std::size_t> verb = after_clause_verb(tokens, k + 1);
        if (!verb || end >= tokens.size() || tokens[end].text != "?") return false;
        after = *verb;
        after_verb = true;
        return true;
    }
    if ((w == "claimed" || w == "claims" || w == "reckons" || w == "insists" || w == "insisted" || w == "told" ||
         w == "tells") &&
        k > 0 && !is(k - 1, "i") && !is(k - 1, "we")) {
        std::size_t end = k;
        while (end < tokens.size() && !is_sentence_end(tokens[end])) ++end;
        // "told me that", "tells us that".
        std::size_t clause = k + 1;
        if ((w == "told" || w == "tells") && (is(clause, "me") || is(clause, "us"))) ++clause;
        if (is(clause, "that")) ++clause;
        const std::optional<std::size_t> verb = after_clause_verb(tokens, clause);
        if (verb && end < tokens.size() && claim_checked_at(tokens, end + 1)) {
            after = *verb;
            after_verb = true;
            return true;
        }
    }
    if ((w == "hoping" || w == "hoped" || w == "hope") && is(k + 1, "for")) return after = k + 2, true;
    if (w == "expecting") return true;
    if (w == "expected" && k > 0 && is(k - 1, "i")) return true;
    // The writer's own attempt, or another person's: "I got", "I
    // iterated ... and got", "my classmate got", "I worked out".
    const bool attempt_verb = w == "get" || w == "got" || w == "find" || w == "found" || w == "obtain" ||
                              w == "obtained" || w == "calculated" || w == "computed" || w == "derived" ||
                              (w == "worked" && is(k + 1, "out"));
    if (attempt_verb && k > 0) {
        if (w == "worked") after = k + 2;
        if (is(k - 1, "i") || is(k - 1, "classmate") || is(k - 1, "friend") || is(k - 1, "colleague") ||
            is(k - 1, "someone"))
            return true;
        // A second verb of the writer's sentence: "I solved ... and got".
        if (is(k - 1, "and") || is(k - 1, "then"))
            for (std::size_t j = k - 1; j-- > 0 && !is_sentence_end(tokens[j]);)
                if (is(j, "i")) return true;
    }
    if ((w == "answer" || w == "result") && k > 0 && is(k - 1, "my")) return true;
    // "My phase margin came out as 50 degrees", "it comes out at 0.4",
    // "came out to 12 %": the value after it is what the writer worked out.
    if ((w == "came" || w == "comes" || w == "come") && is(k + 1, "out") &&
        (is(k + 2, "as") || is(k + 2, "at") || is(k + 2, "to")))
        return after = k + 3, true;
    if (w == "should" && is(k + 1, "be")) return after = k + 2, true;
    if (w == "supposed" && is(k + 1, "to") && (is(k + 2, "be") || is(k + 2, "give") || is(k + 2, "have")))
        return after = k + 3, true;
    // A source's claim: "my textbook says", "my notes say", "the book claims".
    if ((w == "says" || w == "say" || w == "claims" || w == "gives" || w == "give") && k > 0 &&
        (is(k - 1, "textbook") || is(k - 1, "book") || is(k - 1, "notes") || is(k - 1, "solution") ||
         is(k - 1, "teacher") || is(k - 1, "professor") || is(k - 1, "tutor") || is(k - 1, "sheet") ||
         is(k - 1, "friend") || is(k - 1, "classmate") || is(k - 1, "colleague")))
        return true;
    return false;
}

// The tokens of the question without the values of its claims; the same
// tokens when it makes none.
// The writer's own result at the marker `k`: "I got", "we computed", "I
// worked out", "my answer", "came out as".
bool own_attempt(std::span<const Token> tokens, std::size_t k) {
    const std::string& w = tokens[k].lower;
    if (w == "came" || w == "comes" || w == "come" || w == "answer" || w == "result") return true;
    if (k == 0 || (tokens[k - 1].text != "I" && tokens[k - 1].lower != "we")) return false;
    return among(w,
                 {"get", "got", "find", "found", "obtain", "obtained", "calculated", "computed", "derived", "worked"});
}

std::vector<Token> without_claimed_values(std::vector<Token> tokens, bool* checked_value) {
    const std::size_t n = tokens.size();
    static constexpr std::array<std::string_view, 9> kCopulas = {"is", "are", "was",   "were", "be",
                                                                 "of", "at",  "about", "as"};
    static constexpr std::array<std::string_view, 10> kConditions = {"when",  "if",      "with", "given", "where",
                                                                     "since", "because", "but",  "while", "whereas"};
    // A token of a written value: a number, a list, an operator or a short
    // symbol of an expression or a unit ("s^2 + 6s + 8", "0.7 s", "20 %").
    const auto value_part = [&](std::size_t k) {
        const Token& t = tokens[k];
        if (t.kind == TokenKind::number || t.kind == TokenKind::list) return true;
        if (t.kind == TokenKind::symbol) return !is_sentence_end(t) && t.text != "," && t.text != ":";
        static constexpr std::array<std::string_view, 13> kShortWords = {"at", "to", "is", "of", "or", "in", "i",
                                                                         "as", "be", "by", "on", "if", "so"};
        return char_count(t.text) <= 2 && !among(t.lower, kShortWords);
    };
    const auto starts_value = [&](std::size_t k) {
        if (k >= n) return false;
        const Token& t = tokens[k];
        if (t.kind == TokenKind::number || t.kind == TokenKind::list) return true;
        return (t.lower == "s" || t.lower == "z" || t.text == "(" || t.text == "-") && k + 1 < n && value_part(k + 1);
    };
    static constexpr std::array<std::string_view, 6> kEqualityCopulas = {"is", "are", "was", "were", "be", "as"};
    // A token of the name an equality gives ("K", "max real part", "the
    // closed-loop gain K", "T(s)"): a word that is no preposition, joiner or
    // copula, or a bracket of function notation.
    const auto name_part = [&](std::size_t k) {
        static constexpr std::array<std::string_view, 22> kBreaks = {
            "for", "of", "at", "with", "in", "on",  "from", "to",   "by", "under", "using",
            "and", "or", "so", "then", "is", "are", "was",  "were", "be", "as",    "when"};
        const Token& t = tokens[k];
        if (t.kind == TokenKind::symbol) return t.text == "(" || t.text == ")";
        return t.kind == TokenKind::word && !among(t.lower, kBreaks);
    };
    const auto joiner = [&](std::size_t k) {
        return k < n && (tokens[k].lower == "and" || tokens[k].lower == "or" || tokens[k].lower == "so" ||
                         tokens[k].lower == "then" || tokens[k].text == ",");
    };
    // A system, not a number: a list, or an expression with a bracket or a
    // power ("5/(s+2)", "[0 1; -2 -3]", "s^2 + 2s + 9").
    const auto names_system = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            if (tokens[k].kind == TokenKind::list || tokens[k].text == "(" || tokens[k].text == "^") return true;
        return false;
    };
    // The noun an "of" follows is brought in by "a" or "an" ("a peak time
    // of", "an overshoot of"), within the four words before it.
    const auto indefinite_before = [&](std::size_t of) {
        for (std::size_t k = of; k-- > 0 && of - k <= 4 && tokens[k].kind == TokenKind::word;) {
            if (tokens[k].lower == "a" || tokens[k].lower == "an") return true;
            if (tokens[k].lower == "the") return false;
        }
        return false;
    };
    const auto condition_since = [&](std::size_t begin, std::size_t end) {
        static constexpr std::array<std::string_view, 8> kPrepositions = {"for", "to", "with",  "from",
                                                                          "on",  "in", "under", "by"};
        for (std::size_t k = begin; k < end; ++k)
            if (among(tokens[k].lower, kPrepositions)) return true;
        return false;
    };
    std::vector<bool> drop(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t after = 0;
        bool after_verb = false;
        if (tokens[k].kind != TokenKind::word || !claim_marker_at(tokens, k, after, after_verb)) continue;
        // An equality the claim writes ("got K = [2.1 1.4]", "found max
        // real part = -0.5", "my answer is K = 4", "q1 = -Kp - Kd/T = -6.8")
        // is claimed whole: the name written between the marker, a copula
        // or the values claimed before and its "=" is left out with its
        // value. An equality a preposition brings in ("the DC gain of G(s) =
        // 5/(s+2)", "for A = [0 1; -2 -3]", "at t = 2 s") names what the
        // claimed result is of, and stays; so does a system after "of"
        // ("the DC gain of 5/(s+2)").
        std::size_t named = after;
        const auto value_end = [&](std::size_t j) {
            while (j < n && value_part(j)) ++j;
            return j;
        };
        // After "as" only a system is claimed, and only where a check of
        // the claim follows ("... as s^2 + 3s + 4. Correct?"); else it may be
        // the writer's own model or setting the question goes on from ("I
        // derived the plant as 10/(s(s+2)). What is the ramp error?", "with
        // the slope taken as 2").
        std::size_t sentence_end = k;
        while (sentence_end < n && !is_sentence_end(tokens[sentence_end])) ++sentence_end;
        const bool checked = checks_claim_at(tokens, sentence_end + 1);
        // Whether the last value was claimed, and whether one was left as
        // the claim's object (its end then starts no claim of its own).
        bool last_claimed = false;
        bool skipped = false;
        // After the verb of a checked clause, every value up to a condition
        // ("for a standard-form PID with ...") is claimed ("give roughly 10 %
        // overshoot", "has its slowest poles at real part -1"), but a system
        // ("the plant is 5/(s+2)") is what the claim is about.
        const auto stops = [&](std::size_t j) {
            return among(tokens[j].lower, kConditions) || (after_verb && tokens[j].lower == "for");
        };
        for (std::size_t j = after; j < n && !is_sentence_end(tokens[j]) && !stops(j);) {
            if (tokens[j].text == "=") {
                const std::size_t end = value_end(j + 1);
                // "found K = 2.5 gives a margin of 45 deg": an equality that
                // a verb follows is the condition of the claim, and stays.
                if (end < n && is_phrase_verb(tokens[end].lower)) {
                    named = j = end;
                    last_claimed = false, skipped = true;
                    continue;
                }
                std::size_t name = j;
                while (name > named && j - name < 5 && name_part(name - 1)) --name;
                // Or an equality joined to one claimed just before: "Kp = 2,
                // Ki = 3", "Kv = 8 and so ess = 0.25".
                bool joined = last_claimed && name > named;
                for (std::size_t m = named; m < name; ++m) joined = joined && joiner(m);
                const bool own =
                    (name == named && !skipped) || among(tokens[name - 1].lower, kEqualityCopulas) || joined;
                last_claimed = own, skipped = !own;
                if (!own) {
                    named = j = end;
                    continue;
                }
                for (std::size_t m = name; m <= j; ++m) drop[m] = true;
                named = ++j;
                continue;
            }
            const bool opens =
                after_verb || j == after || among(tokens[j - 1].lower, kCopulas) || tokens[j - 1].text == "=";
            if (!opens || !starts_value(j)) {
                ++j;
                continue;
            }
            // "of" after a preposition is the condition's own value ("the
            // error for a step of 4 as 0.8", "the response to a step of 3"),
            // and a system after "the ... of" is what the result is of ("the
            // DC gain of 5/(s+2)"); "a denominator of s^2 + 6s + 12" claims it.
            const bool object =
                (after_verb && names_system(j, value_end(j))) ||
                (tokens[j - 1].lower == "of" && j != after &&
                 ((names_system(j, value_end(j)) && !indefinite_before(j - 1)) || condition_since(named, j - 1)));
            if (object || (tokens[j - 1].lower == "as" && j != after && !(checked && names_system(j, value_end(j))))) {
                named = j = value_end(j);
                last_claimed = false, skipped = true;
                continue;
            }
            // The value and the values joined to it.
            for (;;) {
                while (j < n && value_part(j)) drop[j++] = true;
                const bool joined = j + 1 < n &&
                                    (tokens[j].lower == "and" || tokens[j].lower == "or" || tokens[j].text == ",") &&
                                    starts_value(j + 1);
                if (!joined) break;
                drop[j++] = true;
            }
            named = j;
            last_claimed = true, skipped = false;
        }
        // "Is it true that the DC gain of 5/(s+2) is 3? If not, what is
        // it?": a checked claim of what a quantity is asks that quantity,
        // read as "what is the DC gain of 5/(s+2)?" once its value is left
        // out. A claim of what a system gives or has ("poles at ... give 10
        // % overshoot") keeps its words.
        const std::size_t verb = after - 1;
        const bool copula = tokens[verb].lower == "is" || tokens[verb].lower == "are" || tokens[verb].lower == "was" ||
                            tokens[verb].lower == "were";
        const bool claimed =
            std::any_of(drop.begin() + static_cast<std::ptrdiff_t>(after),
                        drop.begin() + static_cast<std::ptrdiff_t>(sentence_end), [](bool d) { return d; });
        // Another's claim ("A colleague tells us that the DC gain of 5/(s+2)
        // is 3. Is he right? What is it?") is asked the same way, its
        // sentence's words up to the claimed clause and its check left out.
        std::size_t start = k;
        while (start > 0 && !is_sentence_end(tokens[start - 1])) --start;
        std::size_t clause = k + 1;
        if (tokens[k].lower != "that") {
            if (clause < n && (tokens[clause].lower == "me" || tokens[clause].lower == "us")) ++clause;
            if (clause < n && tokens[clause].lower == "that") ++clause;
        }
        const bool asks = after_verb && copula && claimed && clause > start + 1 && clause < verb &&
                          (tokens[k].lower != "that" || k == start + 3);
        if (asks) {
            tokens[start].text = tokens[start].lower = "what";
            tokens[start + 1].text = tokens[start + 1].lower = "is";
            for (std::size_t m = start + 2; m < clause; ++m) drop[m] = true;
            drop[verb] = true;
            std::size_t next = sentence_end + 1;
            // The check of another's claim ("Is he right?") asks no more.
            if (tokens[k].lower != "that" && claim_checked_at(tokens, next)) {
                while (next < n && !is_sentence_end(tokens[next])) drop[next++] = true;
                if (next < n) drop[next] = true;
                sentence_end = next;
            }
            // The follow-up that asks the same quantity by a pronoun ("If
            // not, what is it?", "What is it really?") is then said.
            std::size_t end = sentence_end + 1;
            std::string follow_up;
            while (end < n && !is_sentence_end(tokens[end])) {
                if (tokens[end].kind == TokenKind::word)
                    follow_up += (follow_up.empty() ? "" : " ") + tokens[end].lower;
                ++end;
            }
            static constexpr std::array<std::string_view, 6> kFollowUps = {"if not what is it", "what is it really",
                                                                           "what is it then",   "then what is it",
                                                                           "what is it",        "what is it actually"};
            if (end < n && tokens[end].text == "?" && among(follow_up, kFollowUps))
                for (std::size_t m = sentence_end + 1; m <= end; ++m) drop[m] = true;
        } else if (claimed && own_attempt(tokens, k) &&
                   std::none_of(tokens.begin() + static_cast<std::ptrdiff_t>(k),
                                tokens.begin() + static_cast<std::ptrdiff_t>(sentence_end), [&](const Token& t) {
                                    return t.text == "=" && drop[static_cast<std::size_t>(&t - tokens.data())];
                                })) {
            // The check of a value claimed ("I got 25 % overshoot for zeta =
            // 0.4. Is that right?", "... came out as 50 degrees, correct?")
            // asks the result itself once the value is left out: the answer
            // shows it, for the writer to compare.
            bool check = false;
            if (const std::optional<std::size_t> comma = closing_check_at(tokens, sentence_end)) {
                for (std::size_t m = *comma; m < sentence_end; ++m) drop[m] = true;
                check = true;
            } else if (sentence_end < n && checks_claim_at(tokens, sentence_end + 1)) {
                std::size_t next = sentence_end + 1;
                while (next < n && !is_sentence_end(tokens[next])) drop[next++] = true;
                if (next < n) drop[next] = true;
                check = true;
            }
            if (check && checked_value) *checked_value = true;
            // The claim's sentence then asks in the reader's words: "I got a
            // settling time of 2 s for ..." is "what is a settling time for
            // ...", "my phase margin came out as 50 degrees" is "my phase
            // margin"; the unit of a value left out goes with it.
            std::size_t first = after;
            while (first < sentence_end && !drop[first]) ++first;
            if (check && first < sentence_end) {
                if (first > after || !among(tokens[k].lower, {"came", "comes", "come"})) {
                    if (first > 0 && among(tokens[first - 1].lower, {"of", "as"}) && first - 1 > k)
                        drop[first - 1] = true;
                } else {
                    for (std::size_t m = k; m < after; ++m) drop[m] = true;
                }
                std::size_t last = first;
                while (last < sentence_end && drop[last]) ++last;
                if (last < sentence_end && tokens[last].kind == TokenKind::word && char_count(tokens[last].text) > 2 &&
                    read_written_unit(tokens[last].lower))
                    drop[last] = true;
                if (k == start + 1 && (tokens[start].text == "I" || tokens[start].lower == "we") &&
                    !among(tokens[k].lower, {"came", "comes", "come"})) {
                    tokens[start].text = tokens[start].lower = "what";
                    tokens[k].text = tokens[k].lower = "is";
                }
            }
        }
    }
    return kept_tokens(std::move(tokens), drop);
}

// A closing check of a verdict the writer claims ("... so I conclude the
// closed loop is stable. Correct?", "I say the pair is controllable.
// Right?", "Is that so?") asks that verdict. The check is read as the
// question "is it stable?" of the verdict word the sentence before it
// says, and that sentence's reasoning from the writer's marker on ("I
// count one encirclement ...", "so I say it is stable") is left out: it
// is the claim to be checked, and its counts and negations ("no
// encirclements") are no values. The tokens stay as they are without
// such a check.
std::vector<Token> with_checked_verdict(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    if (n < 3 || tokens[n - 1].text != "?") return tokens;
    // The closing sentence, without its "?".
    std::size_t begin = n - 1;
    while (begin > 0 && !is_sentence_end(tokens[begin - 1])) --begin;
    if (begin == 0) return tokens;
    if (!checks_claim_at(tokens, begin)) return tokens;
    std::size_t claim = begin - 1;
    while (claim > 0 && !is_sentence_end(tokens[claim - 1])) --claim;
    static constexpr std::array<std::string_view, 8> kVerdicts = {"stable",         "unstable",   "controllable",
                                                                  "uncontrollable", "observable", "unobservable",
                                                                  "stabilizable",   "detectable"};
    std::optional<std::size_t> verdict;
    for (std::size_t k = claim; k + 1 < begin; ++k)
        if (among(tokens[k].lower, kVerdicts)) verdict = k;
    if (!verdict) return tokens;
    // The writer's reasoning: "I count", "so I conclude", "I say", "my
    // answer is", "must be".
    const auto is = [&](std::size_t k, std::string_view w) { return k < n && tokens[k].lower == w; };
    std::optional<std::size_t> reasoning;
    for (std::size_t k = claim; k < *verdict && !reasoning; ++k) {
        if (is(k, "i") && (is(k + 1, "count") || is(k + 1, "counted") || is(k + 1, "conclude") || is(k + 1, "say") ||
                           is(k + 1, "claim") || is(k + 1, "think") || is(k + 1, "believe") || is(k + 1, "get") ||
                           is(k + 1, "got") || is(k + 1, "find") || is(k + 1, "found")))
            reasoning = k > claim && is(k - 1, "so") ? k - 1 : k;
        else if (is(k, "my") && (is(k + 1, "answer") || is(k + 1, "conclusion") || is(k + 1, "result")))
            reasoning = k;
        else if (is(k, "so") && k > claim)
            reasoning = k;
    }
    if (!reasoning) return tokens;
    const std::string word = tokens[*verdict].lower;
    std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(*reasoning));
    // The reasoning ends the sentence: its mark closes what is kept.
    if (!out.empty() && out.back().text == ",") out.pop_back();
    out.push_back(made_token(".", TokenKind::symbol, false));
    append_words(out, "is it " + word, true);
    out.push_back(made_token("?", TokenKind::symbol, false));
    return out;
}

// A requirement stated beside the given system ("The closed loop needs a
// bandwidth of at least 5 rad/s.", "Our guideline is a peak sensitivity of
// at most 2.", "the error to a unit ramp must stay below 0.05") bounds the
// result the question asks of that system; its bound is no input. A bound is
// the number after "at least", "at most", "no more than", "below", "above",
// ... in a sentence that says it is required ("need", "must", "guideline",
// "requirement", "spec") and asks nothing, with the unit written after it.
// Like a claim, the question is read without the bound first, and that
// reading answers only when it solves (a design that takes the bound as its
// input reads it from the question as written).
std::vector<Token> without_required_bounds(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    const auto is = [&](std::size_t j, std::string_view w) { return j < n && tokens[j].lower == w; };
    const auto requires_word = [&](std::string_view w) {
        return among(w, {"need", "needs", "needed", "must", "required", "requires", "requirement", "requirements",
                         "guideline", "guidelines", "spec", "specs", "specification"});
    };
    // The count of tokens of a bound's words starting at k, or 0.
    const auto bound_at = [&](std::size_t k) -> std::size_t {
        if ((is(k, "at") && (is(k + 1, "least") || is(k + 1, "most"))) ||
            ((is(k, "no") || is(k, "not")) && (is(k + 1, "more") || is(k + 1, "less")) && is(k + 2, "than")))
            return is(k, "at") ? 2 : 3;
        if ((is(k, "less") || is(k, "more") || is(k, "greater") || is(k, "lower") || is(k, "higher")) &&
            is(k + 1, "than"))
            return 2;
        if (is(k, "below") || is(k, "above") || is(k, "under") || is(k, "exceed") || is(k, "exceeds")) return 1;
        // "has to settle within 2 s": a time the response must keep to. A
        // band within which it settles ("within 2 %") is no such bound.
        if (is(k, "within") && k + 2 < n && tokens[k + 1].kind == TokenKind::number &&
            among(tokens[k + 2].lower, {"s", "sec", "secs", "second", "seconds", "ms", "min", "minute", "minutes"}))
            return 1;
        return 0;
    };
    const auto unit_part = [&](std::size_t j) {
        const Token& t = tokens[j];
        if (t.kind == TokenKind::symbol) return !is_sentence_end(t) && t.text != "," && t.text != ":";
        return t.kind == TokenKind::word && char_count(t.text) <= 3 &&
               !among(t.lower, {"and", "or", "at", "to", "in", "of", "for", "the", "a", "an", "but", "so"});
    };
    std::vector<bool> drop(n, false);
    for (std::size_t begin = 0; begin < n;) {
        std::size_t end = begin;
        while (end < n && !is_sentence_end(tokens[end])) ++end;
        const bool asks = end < n && tokens[end].text == "?";
        bool required = false;
        for (std::size_t k = begin; k < end && !asks; ++k) {
            if (tokens[k].kind == TokenKind::word && requires_word(tokens[k].lower)) required = true;
            // "has to", "have to": what is required as "must" is.
            if ((is(k, "has") || is(k, "have")) && is(k + 1, "to")) required = true;
            if (tokens[k].kind == TokenKind::word && !requires_word(tokens[k].lower) && request_word_at(tokens, k))
                required = false, k = end;
        }
        for (std::size_t k = begin; required && k < end; ++k) {
            const std::size_t words = bound_at(k);
            if (words == 0 || k + words >= end || tokens[k + words].kind != TokenKind::number) continue;
            std::size_t j = k + words;
            drop[j++] = true;
            while (j < end && unit_part(j)) drop[j++] = true;
            k = j - 1;
        }
        begin = end + 1;
    }
    return kept_tokens(std::move(tokens), drop);
}

// "Is the gain margin above 6 dB? What is it in dB?", "Is the phase margin
// of L(s) more than 30 degrees? What is it?": a yes-or-no check of a
// quantity against a bound, then a question of the value itself. The bound
// is no input and the second question is the one answered: the bound's words,
// number and unit are left out of the check, and an "it" that the second
// question asks of ("what is it", "how big is it") is the quantity the check
// names, its words before any value or "of". A check that names its quantity
// in another way ("does G have a gain margin of at least 2?") keeps its
// words; only its bound goes. The tokens stay as they are otherwise.
std::vector<Token> with_bound_check_as_value(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    if (n < 6 || tokens[n - 1].text != "?") return tokens;
    const auto is = [&](std::size_t j, std::string_view w) { return j < n && tokens[j].lower == w; };
    // The second question: the last sentence, a request after an "and" or
    // an "if not," ("If not, what is it?").
    std::size_t second = n - 1;
    while (second > 0 && !is_sentence_end(tokens[second - 1])) --second;
    if (second < 2 || tokens[second - 1].text != "?") return tokens;
    std::size_t request = second;
    if (is(request, "and")) ++request;
    if ((is(request, "if") && (is(request + 1, "not") || is(request + 1, "so")) && request + 2 < n &&
         tokens[request + 2].text == ","))
        request += 3;
    if (!request_word_at(tokens, request)) return tokens;
    // The check: the sentence before, opened by a yes-or-no verb, with a
    // bound before a number.
    const std::size_t check_end = second - 1;
    std::size_t check = check_end;
    while (check > 0 && !is_sentence_end(tokens[check - 1])) --check;
    static constexpr std::array<std::string_view, 8> kOpeners = {"is",   "are",   "does", "do",
                                                                 "will", "would", "has",  "have"};
    const auto opener = [&](std::size_t k) { return among(tokens[k].lower, kOpeners); };
    // The check opens its sentence, or follows the system given before a
    // colon or a comma ("G(s) = ...: is the bandwidth above 1 rad/s?", "For
    // 1/(s^2 + 2s + 5), is the damping ratio above 0.5?").
    if (!opener(check)) {
        std::size_t k = check;
        while (k < check_end && !((tokens[k].text == ":" || tokens[k].text == ",") && k + 1 < check_end &&
                                  opener(k + 1) && tokens[k + 1].lower != "has" && tokens[k + 1].lower != "have"))
            ++k;
        if (k >= check_end) return tokens;
        check = k + 1;
    }
    const auto bound_words = [&](std::size_t k) -> std::size_t {
        if (is(k, "at") && (is(k + 1, "least") || is(k + 1, "most"))) return 2;
        if ((is(k, "no") || is(k, "not")) && (is(k + 1, "more") || is(k + 1, "less")) && is(k + 2, "than")) return 3;
        if ((is(k, "less") || is(k, "more") || is(k, "greater") || is(k, "lower") || is(k, "higher") ||
             is(k, "bigger") || is(k, "smaller") || is(k, "larger")) &&
            is(k + 1, "than"))
            return 2;
        if (is(k, "below") || is(k, "above") || is(k, "under") || is(k, "over") || is(k, "exceed") || is(k, "exceeds"))
            return 1;
        return 0;
    };
    static constexpr std::array<std::string_view, 16> kUnits = {
        "db",  "decibels", "deg", "degree", "degrees", "percent", "rad",    "s",
        "sec", "seconds",  "ms",  "hz",     "khz",     "radians", "second", "%"};
    const auto unit_at = [&](std::size_t j) {
        if (j >= check_end) return false;
        if (tokens[j].text == "/" || tokens[j].text == "%") return true;
        return tokens[j].kind == TokenKind::word && among(tokens[j].lower, kUnits);
    };
    std::optional<std::size_t> bound;
    std::size_t bound_end = 0;
    for (std::size_t k = check + 1; k < check_end; ++k) {
        const std::size_t words = bound_words(k);
        if (words == 0 || k + words >= check_end || tokens[k + words].kind != TokenKind::number) continue;
        if (bound) return tokens;  // two bounds: a range, left to the other readings
        bound = k;
        std::size_t j = k + words + 1;
        while (unit_at(j)) ++j;
        bound_end = j;
    }
    if (!bound) return tokens;
    // The quantity checked: the words after "is"/"are" up to the bound, any
    // value or "of" ending them ("the phase margin of L(s)").
    std::vector<Token> quantity;
    if (is(check, "is") || is(check, "are"))
        for (std::size_t k = check + 1;
             k < *bound && tokens[k].kind == TokenKind::word && !is(k, "of") && !is(k, "for") && !is(k, "with"); ++k)
            quantity.push_back(tokens[k]);
    const bool named = std::any_of(quantity.begin(), quantity.end(), [](const Token& t) {
        return t.lower != "the" && t.lower != "its" && t.lower != "a" && t.lower != "an";
    });
    std::vector<Token> out;
    for (std::size_t k = 0; k < n; ++k) {
        if (k >= *bound && k < bound_end) continue;
        // "what is it", "how big is it": the pronoun after the copula of the
        // second question is the quantity checked.
        if (k > request && tokens[k].lower == "it" && (is(k - 1, "is") || is(k - 1, "'s")) && named) {
            for (Token t : quantity) {
                t.space_before = true;
                out.push_back(std::move(t));
            }
            continue;
        }
        out.push_back(tokens[k]);
    }
    return out;
}

// "Gain margin: what is it in dB?", "L(s) = ... . Phase margin - what is
// it?": a quantity named alone before a colon or a dash, then a question
// of "it", asks that quantity. The pronoun after the copula of the
// question is replaced by the quantity's words; a quantity of more than four
// words, or one not opening its sentence, is left as written.
std::vector<Token> with_named_quantity_for_it(std::vector<Token> tokens) {
    const std::size_t n = tokens.size();
    for (std::size_t mark = 1; mark + 3 < n; ++mark) {
        const std::string& m = tokens[mark].text;
        if (m != ":" && m != "-" && m != "\u2014" && m != "\u2013") continue;
        if (!request_word_at(tokens, mark + 1)) continue;
        std::size_t first = mark;
        while (first > 0 && tokens[first - 1].kind == TokenKind::word) --first;
        if (first == mark || mark - first > 4 || (first > 0 && !is_sentence_end(tokens[first - 1]))) continue;
        // A label of the question or a word of its flow is no quantity
        // ("Question: what is it ...", "Next - what is it ...").
        static constexpr std::array<std::string_view, 12> kNoQuantity = {
            "question", "problem", "exercise", "task", "part", "q", "next", "now", "ok", "so", "then", "well"};
        if (mark - first == 1 && among(tokens[first].lower, kNoQuantity)) continue;
        // The pronoun of the question's copula: "what is it", "how big is
        // it", before the question's end.
        std::optional<std::size_t> it;
        for (std::size_t k = mark + 2; k < n && !is_sentence_end(tokens[k]); ++k)
            if (tokens[k].lower == "it" && (tokens[k - 1].lower == "is" || tokens[k - 1].lower == "'s")) {
                it = k;
                break;
            }
        if (!it) continue;
        std::vector<Token> out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(*it));
        out.push_back(made_token("the", TokenKind::word, true));
        for (std::size_t k = first; k < mark; ++k) {
            Token t = tokens[k];
            t.space_before = true;
            out.push_back(std::move(t));
        }
        out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(*it) + 1, tokens.end());
        return out;
    }
    return tokens;
}

// The question read without its claims: the claimed verdict's check asked
// as that verdict, and the values of its claims and of its requirements
// left out. The same tokens when it makes none.
std::vector<Token> without_claims(const std::vector<Token>& tokens, bool* checked_value) {
    return without_required_bounds(without_claimed_values(with_checked_verdict(tokens), checked_value));
}

Value answer_tokens(const Model& model, const CapabilityIndex& index, std::span<const Token> tokens);

bool solved(const Value& record) {
    const Value* outcome = record.find("outcome");
    return outcome && outcome->is_string() && outcome->as_string() == "SOLVED";
}

// The same capability with the same inputs placed.
bool same_request(const Value& a, const Value& b) {
    const Value* ka = a.find("capability");
    const Value* kb = b.find("capability");
    const Value* ia = a.find("inputs");
    const Value* ib = b.find("inputs");
    return ka && kb && ia && ib && json::write(*ka) == json::write(*kb) && json::write(*ia) == json::write(*ib);
}

// The same capability, with an input both place given another value in
// `a` than in `b`.
bool moved_onto_input(const Value& a, const Value& b) {
    const Value* ka = a.find("capability");
    const Value* kb = b.find("capability");
    const Value* ia = a.find("inputs");
    const Value* ib = b.find("inputs");
    if (!ka || !kb || !ia || !ib || !ia->is_object() || !ib->is_object() || json::write(*ka) != json::write(*kb))
        return false;
    for (const auto& [name, value] : ia->members())
        if (const Value* other = ib->find(name); other && json::write(value) != json::write(*other)) return true;
    return false;
}

// Whether the procedure takes a number (a number or integer input) of
// this symbol.
bool takes_number_input(const ProcedureSpec& p, std::string_view symbol) {
    return std::any_of(p.inputs.begin(), p.inputs.end(), [&](const InputSpec& in) {
        return in.symbol == symbol && (in.type.empty() || in.type == "number" || in.type == "integer");
    });
}

// The same tokens: the same kinds, texts, values and spacing.
bool same_tokens(std::span<const Token> a, std::span<const Token> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
        return x.kind == y.kind && x.space_before == y.space_before && x.text == y.text && x.lower == y.lower &&
               (x.value == y.value || (std::isnan(x.value) && std::isnan(y.value)));
    });
}

Value reader_path(const Model& model, const CapabilityIndex& index, std::span<const Token> given_core,
                  std::span<const Token> given) {
    // The abbreviations written out first: the words index and readings
    // compare are the field's words.
    const std::vector<Token> expanded = read_checked_property_words(read_connection_words(
        read_shown_verdict_words(read_overshoot_amount_words(read_settling_speed_words(read_settling_band_words(
            read_times_around_point(read_marginal_stability_clause(read_left_half_plane_verdict(
                read_final_value_words(read_settled_output_asks(read_gain_at_frequency(read_function_notation(
                    read_norm_notation(read_step_index_words(expand_abbreviations(index, given))))))))))))))));
    const std::span<const Token> original(expanded);
    const auto [core_start, core_end] = strip_question_fillers(original);
    // An abbreviation written as one word ("xi" for "zeta", "BW") changes no
    // count: the core is the given one only when no token changed.
    const bool unchanged = std::equal(expanded.begin(), expanded.end(), given.begin(), given.end(),
                                      [](const Token& a, const Token& b) { return a.text == b.text; });
    const std::span<const Token> core = unchanged ? given_core : original.subspan(core_start, core_end - core_start);
    TypedForms typed;
    QuestionValues core_values = question_values(core, index.expression_variables);
    const Query query = prefilter_query(index, core, core_values, typed);
    const auto candidates = with_output_symbols(index, score_capabilities(index, query), query);
    const std::vector<Token> corrected = corrected_tokens(index, original, typed);
    const std::span<const Token> tokens(corrected);
    const QuestionScope question_scope(tokens);
    if (candidates.empty())
        return refusal_record("UNRECOGNIZED_FORMAT",
                              "No capability of this model matches these words. Search the capabilities or use one "
                              "of the documented examples.");
    const float top = candidates.front().second;

    std::vector<Reading> readings;
    std::vector<std::string> notes;
    if (!model.relations.empty()) {
        QuantityReaderResult q = read_quantities(index, model, tokens, candidates);
        readings = std::move(q.readings);
        notes = std::move(q.notes);
    }
    std::vector<std::string> wording_notes;
    for (const std::string& n : notes)
        if (n.starts_with("the wording")) wording_notes.push_back(n);

    // The values depend on the tokens alone: those of the core serve when
    // no token was left out or corrected.
    const QuestionValues values =
        same_tokens(core, tokens) ? std::move(core_values) : question_values(tokens, index.expression_variables);
    const float threshold = top * kCandidateThreshold;
    // The candidates read: the best dozen that score within the threshold,
    // and any whose result symbol the question writes.
    const std::vector<std::uint32_t> written_symbols = written_output_symbols(index, query);
    const auto read_candidate = [&](std::size_t rank) {
        const auto& [entry, score] = candidates[rank];
        return (rank < kCandidatesRead && score >= threshold) ||
               std::find(written_symbols.begin(), written_symbols.end(), entry) != written_symbols.end();
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!read_candidate(i)) continue;
        const auto& [entry, score] = candidates[i];
        if (entry >= index.entries.size()) continue;
        const ProcedureSpec* p = find_procedure(model.procedures, index.entries[entry].key);
        if (!p) continue;
        Reading r = read_capability(index, model, *p, tokens, values);
        r.score = score + r.fit - kSoftDoubtCost * static_cast<float>(r.soft_doubts.size()) -
                  kMissingCost * static_cast<float>(r.needs.size() + r.unread + r.doubts.size()) -
                  kSoftDoubtCost * static_cast<float>(r.unused.size());
        r.doubts.insert(r.doubts.end(), wording_notes.begin(), wording_notes.end());
        readings.push_back(std::move(r));
    }
    // A form written in the question that only some capabilities read
    // brings their readings in even when the question's words scored
    // others: each capability not read yet is read, and a complete reading
    // that placed the form and names its asked result (or, where `unnamed`
    // allows, has one result only) ranks as the best scored candidate.
    const auto read_for_form = [&](bool (*placed_form)(const Reading&), bool (*takes)(const ProcedureSpec&),
                                   bool unnamed) {
        // A doubt about the wording keeps every such reading out: none is
        // read.
        if (!wording_notes.empty()) return;
        for (const ProcedureSpec& p : model.procedures) {
            if (!takes(p) ||
                std::any_of(readings.begin(), readings.end(), [&](const Reading& r) { return r.key == p.key; }))
                continue;
            Reading r = read_capability(index, model, p, tokens, values);
            const bool answers = r.target || (unnamed && p.outputs.size() == 1);
            if (!placed_form(r) || !r.clean() || !answers || !wording_notes.empty()) continue;
            r.score = top + r.fit - kSoftDoubtCost * static_cast<float>(r.soft_doubts.size() + r.unused.size());
            readings.push_back(std::move(r));
        }
    };
    // Only the capabilities that could place the form are read: each form
    // goes to inputs of its own (a characteristic polynomial, a gain K, the
    // weights q and r).
    // A transfer function closed with unity feedback has a characteristic
    // polynomial, read by the capabilities that take one ("closed-loop
    // poles", "stable" may score others).
    if (std::any_of(values.expressions.begin(), values.expressions.end(),
                    [](const WrittenExpression& e) { return e.unity_loop; }))
        read_for_form([](const Reading& r) { return r.unity_loop; },
                      [](const ProcedureSpec& p) {
                          return std::any_of(p.inputs.begin(), p.inputs.end(), [](const InputSpec& in) {
                              const auto words = text_words(in.meaning);
                              return std::find(words->begin(), words->end(), "characteristic") != words->end();
                          });
                      },
                      false);
    // State equations of several states are a system for the capabilities
    // that take a state matrix ("denominator", "poles" may score those of
    // transfer functions).
    if (writes_state_system(tokens))
        read_for_form([](const Reading& r) { return r.written_system; },
                      [](const ProcedureSpec& p) {
                          return std::any_of(p.inputs.begin(), p.inputs.end(), [](const InputSpec& in) {
                              return in.symbol == "A" && in.type == "matrix";
                          });
                      },
                      false);
    // A gain asked with the loop's stability said of it ("at what gain does
    // the closed loop become unstable", "up to what K does it stay stable",
    // "the gain for stability") is the gain at the limit of stability: the
    // gain of the transfer function written, or its DC gain, answers
    // nothing of it.
    bool stability_said = false;
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        if (w != "become" && w != "becomes" && w != "go" && w != "goes" && w != "stay" && w != "stays" &&
            w != "remain" && w != "remains" && w != "turn" && w != "turns" && w != "for")
            continue;
        std::size_t j = k + 1;
        if (j < tokens.size() &&
            (tokens[j].lower == "closed-loop" || tokens[j].lower == "marginally" || tokens[j].lower == "marginal"))
            ++j;
        if (j >= tokens.size()) continue;
        const std::string_view v = tokens[j].lower;
        stability_said = stability_said || v == "stable" || v == "unstable" || v == "stability" || v == "instability";
    }
    // "At what gain does the loop start to oscillate?": the oscillation
    // that starts is the limit of stability too.
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        if (w != "start" && w != "starts" && w != "begin" && w != "begins") continue;
        const std::string_view next = tokens[k + 1].lower;
        stability_said = stability_said || next == "oscillating" || next == "oscillation" ||
                         (next == "to" && tokens[k + 2].lower == "oscillate");
    }
    // Such a question is read by the capabilities of the limit of
    // stability that give a gain, which words of the loop's poles may rank
    // below others ("an adjustable gain in front ... start to oscillate").
    if (stability_said)
        read_for_form([](const Reading& r) { return !r.placed.empty(); },
                      [](const ProcedureSpec& p) {
                          const auto words = text_words(p.name);
                          return std::find(words->begin(), words->end(), "stability") != words->end() &&
                                 std::any_of(p.outputs.begin(), p.outputs.end(),
                                             [](const OutputSpec& o) { return o.symbol.starts_with("K"); });
                      },
                      false);
    // A state matrix written by its name ("A = [0 1; -2 -3]. Is the system
    // stable?") is read by the capabilities that take one, which words of a
    // system ("system", "stable") may rank below those of a transfer
    // function.
    bool state_matrix = false;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k)
        state_matrix = state_matrix ||
                       (tokens[k].text == "A" && tokens[k + 1].text == "=" && tokens[k + 2].kind == TokenKind::list &&
                        (tokens[k + 2].text.find(';') != std::string::npos || tokens[k + 2].text.starts_with("[[")));
    // Only a question no capability read the matrix of yet is read again.
    if (state_matrix && std::none_of(readings.begin(), readings.end(), [](const Reading& r) {
            return r.clean() && std::any_of(r.placed.begin(), r.placed.end(),
                                            [](const auto& placed) { return placed.first == "A"; });
        }))
        read_for_form(
            [](const Reading& r) {
                return std::any_of(r.placed.begin(), r.placed.end(),
                                   [](const auto& placed) { return placed.first == "A"; });
            },
            [](const ProcedureSpec& p) {
                return std::any_of(p.inputs.begin(), p.inputs.end(),
                                   [](const InputSpec& in) { return in.symbol == "A" && in.type == "matrix"; });
            },
            false);
    // A first-order lag with a dead time written with its numbers
    // ("1.5 e^{-12s}/(60s+1)") is read by the capabilities that take its
    // gain, time constant and dead time ("the temperature after 90 s" may
    // score others); one of a single result answers it unnamed ("how far
    // has it risen").
    if (std::any_of(values.delays.begin(), values.delays.end(),
                    [](const WrittenDelay& d) { return d.attached && d.seconds; }))
        read_for_form([](const Reading& r) { return r.delayed_lag; },
                      [](const ProcedureSpec& p) { return takes_number_input(p, "K"); }, true);
    // A loop gain left as a letter ("K/(s(s+4))") beside a complex point
    // ("puts the closed-loop poles at -2 ± 2j") is read by the capabilities
    // that take a transfer function and a test point, which the question
    // may not name ("root locus" unsaid).
    if (std::any_of(values.expressions.begin(), values.expressions.end(),
                    [](const WrittenExpression& e) { return !e.value.gain.empty(); }) &&
        std::any_of(values.complexes.begin(), values.complexes.end(),
                    [](const WrittenComplex& c) { return c.im != 0.0; }))
        read_for_form(
            [](const Reading& r) {
                return std::any_of(r.placed.begin(), r.placed.end(), [](const auto& p) { return p.first == "s_im"; });
            },
            [](const ProcedureSpec& p) {
                const auto takes = [&](std::string_view symbol) {
                    return std::any_of(p.inputs.begin(), p.inputs.end(),
                                       [&](const InputSpec& in) { return in.symbol == symbol; });
                };
                return takes("num") && takes("den") && takes("s_re") && takes("s_im");
            },
            false);
    // A complex pole pair written ("poles at -4 ± j7") is read by the
    // capabilities that take its real part and damped frequency, which
    // words of the loop ("closed-loop poles") may rank below others: "how
    // long until it settles" asks the settling time of those poles.
    if (std::any_of(values.complexes.begin(), values.complexes.end(),
                    [](const WrittenComplex& c) { return c.im != 0.0; }))
        read_for_form(
            [](const Reading& r) {
                const auto has = [&](std::string_view symbol) {
                    return std::any_of(r.placed.begin(), r.placed.end(),
                                       [&](const auto& p) { return p.first == symbol; });
                };
                return has("sigma") && has("wd");
            },
            [](const ProcedureSpec& p) {
                const auto takes = [&](std::string_view symbol) {
                    return std::any_of(p.inputs.begin(), p.inputs.end(),
                                       [&](const InputSpec& in) { return in.symbol == symbol; });
                };
                return takes("sigma") && takes("wd");
            },
            false);
    // A pole pair read as the natural frequency and damping ratio of the
    // standard system gives the result the capability taking the pair's own
    // numbers gives; that one leads, for it reads the poles as written, and
    // the converted reading is no rival of it.
    for (Reading& converted : readings) {
        const bool from_poles =
            std::any_of(converted.soft_doubts.begin(), converted.soft_doubts.end(), [](const std::string& d) {
                return d == "wn and zeta are read from the poles" || d == "zeta is read from the poles";
            });
        if (!from_poles || !converted.target) continue;
        for (const Reading& own : readings)
            if (own.clean() && own.target == converted.target &&
                std::any_of(own.placed.begin(), own.placed.end(), [](const auto& p) { return p.first == "sigma"; }) &&
                converted.score > own.score / 2.5f)
                converted.score = own.score / 2.5f;
    }
    // A PID controller written as a transfer function of terms in 1, 1/s
    // and s ("C(s) = 2 + 3/s + 0.5s", "4(1 + 1/(2s) + 0.5s)") is read by
    // the capabilities that take its gains: a few words beside it ("Find
    // Ti.") may score a tuning rule whose plant it would be.
    if (std::any_of(values.expressions.begin(), values.expressions.end(), [](const WrittenExpression& e) {
            const PolynomialText& v = e.value;
            return v.quotient && v.gain.empty() && v.denominator.size() == 2 && v.denominator[1] == 0.0 &&
                   v.denominator[0] != 0.0 && v.numerator.size() >= 2 && v.numerator.size() <= 3;
        }))
        read_for_form(
            [](const Reading& r) {
                return std::find(r.soft_doubts.begin(), r.soft_doubts.end(),
                                 "the gains are read from the controller's transfer function") != r.soft_doubts.end();
            },
            [](const ProcedureSpec& p) { return takes_number_input(p, "Kp"); }, false);
    // A quadratic cost written as an integral ("minimise the integral of
    // (x^2 + 0.5u^2)") is read by the capabilities that take its weights
    // ("closed-loop pole" may score those of a given feedback gain).
    if (std::any_of(tokens.begin(), tokens.end(),
                    [](const Token& t) { return t.lower == "integral" || t.text == "\u222b"; }))
        read_for_form([](const Reading& r) { return r.weighed_cost; },
                      [](const ProcedureSpec& p) {
                          return takes_number_input(p, "q") || takes_number_input(p, "Q") ||
                                 takes_number_input(p, "r") || takes_number_input(p, "R");
                      },
                      false);
    sort_readings(readings);

    // A negation word turns the meaning, unless the capability's own texts
    // hold it ("clockwise" counts the Nyquist encirclements).
    // "not the 4/(ζωn) estimate" ("not the rule of thumb", "rather than
    // the approximation") sets aside an estimate beside the asked
    // result, which it does not turn: that "not" is read. A stated bound
    // ("no more than 10 %") is read as the bound.
    std::vector<Token> negated(tokens.begin(), tokens.end());
    // "counter-clockwise" and "anti-clockwise" turn the direction as one
    // word does, whose piece "clockwise" alone is the capability's own.
    for (Token& t : negated)
        if (t.lower == "counter-clockwise" || t.lower == "anti-clockwise") {
            t.lower = remove_char(t.lower, '-');
            t.text = t.lower;
        }
    for (const auto& formula : named_formulas(tokens))
        if (const auto k = estimate_set_aside(tokens, formula)) negated[*k].kind = TokenKind::symbol;
    // "the zero matrix except a 1 in the upper-right corner": the matrix
    // reader read that "except" as the entries it sets.
    for (const WrittenMatrix& m : values.matrices)
        for (std::size_t k = m.begin; k < m.end && k < negated.size(); ++k)
            if (tokens[k].lower == "except") negated[k].kind = TokenKind::symbol;
    // "no zeros" ("no finite zeros") beside the poles written says the
    // numerator is a constant, which the poles alone already give: that
    // "no" is read. "no zeros in the right half-plane" says where zeros
    // are not, which is no numerator, and stays a negation.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].lower != "no") continue;
        std::size_t j = k + 1;
        if (j < tokens.size() && (tokens[j].lower == "finite" || tokens[j].lower == "open-loop")) ++j;
        if (j >= tokens.size() || tokens[j].kind != TokenKind::word || normalize_word(tokens[j].lower) != "zero")
            continue;
        const bool qualified =
            j + 1 < tokens.size() &&
            (tokens[j + 1].kind == TokenKind::number || tokens[j + 1].lower == "in" || tokens[j + 1].lower == "on" ||
             tokens[j + 1].lower == "at" || tokens[j + 1].lower == "inside" || tokens[j + 1].lower == "outside");
        if (!qualified) negated[k].kind = TokenKind::symbol;
    }
    // "an adjustable gain in front" makes the loop gain the free variable
    // the question studies: no reading answers it with the fixed gain of
    // the transfer function.
    bool adjustable_gain = false;
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
        if ((tokens[k].lower == "adjustable" || tokens[k].lower == "variable") &&
            normalize_word(tokens[k + 1].lower) == "gain")
            adjustable_gain = true;
    if (adjustable_gain)
        for (Reading& r : readings)
            if (r.target && *r.target == "gain")
                r.doubts.push_back("the gain is adjustable, no value of the transfer function");
    if (stability_said)
        for (Reading& r : readings)
            if (r.target && (*r.target == "gain" || *r.target == "dc_gain"))
                r.doubts.emplace_back(kStabilityLimitDoubt);
    // A closing "or not" and a hedge about the user turn nothing read.
    for (std::size_t k : unturning_negations(tokens)) negated[k].kind = TokenKind::symbol;
    // The results, methods and variants set aside ("the final value, not
    // the DC gain", "not 0-100 %", "rather than Tustin"): each reading tells
    // below whether they name it.
    std::vector<SetAside> set_aside;
    for (std::size_t k = 0; k < given.size(); ++k) {
        std::pair<std::size_t, std::size_t> named{0, 0};
        if (const auto range = ruled_out_result(index, given, k, &named)) {
            set_aside.push_back(set_aside_words(given, k, named));
            k = range->second - 1;
        }
    }
    // A part of the ideal model left out ("neglecting friction") turns
    // nothing when it is no word of the capability and no result any
    // capability gives ("no overshoot" asks a design, "ignoring the zero"
    // another model). One said absent ("no input needed") asks no result,
    // whatever other capabilities give.
    const std::vector<LeftOut> left_out = left_out_parts(tokens);
    WordSet result_words;
    if (!left_out.empty())
        for (const auto& [key, words] : index.procedure_words)
            result_words.insert(words.name_and_output_words.begin(), words.name_and_output_words.end());
    const std::vector<std::string> shared_pieces = token_words(bounds_unsaid(negated));
    for (Reading& r : readings) {
        const auto at = index.positions.find(std::string_view(r.key));
        std::vector<std::string> own_pieces;
        if (!left_out.empty()) {
            std::vector<Token> own = negated;
            for (const LeftOut& part : left_out) {
                const bool read = std::none_of(part.words.begin(), part.words.end(), [&](const std::string& w) {
                    return (!part.absent && result_words.contains(w)) ||
                           (at != index.positions.end() && entry_has_word(index.entries, at->second, w));
                });
                if (read) own[part.at].kind = TokenKind::symbol;
            }
            own_pieces = token_words(bounds_unsaid(own));
        }
        if (const auto words = index.procedure_words.find(std::string_view(r.key));
            words != index.procedure_words.end()) {
            const ProcedureSpec* p = find_procedure(model.procedures, r.key);
            bool turned = false;
            for (const SetAside& aside : set_aside) {
                const AsideVerdict verdict =
                    p ? aside_verdict(*p, words->second, r, aside)
                      : (std::all_of(aside.words.begin(), aside.words.end(),
                                     [&](const std::string& w) {
                                         return words->second.name_and_output_words.contains(std::string_view(w));
                                     }) &&
                                 aside.numbers.empty()
                             ? AsideVerdict::unread
                             : AsideVerdict::other);
                if (verdict == AsideVerdict::own) {
                    r.doubts.push_back(std::string(kSetAsideDoubt) + aside.said + ", which this capability gives");
                } else if (verdict == AsideVerdict::unread) {
                    r.doubts.push_back("the word '" + aside.negation +
                                       "' changes the meaning in a way this reader does not read");
                } else {
                    continue;
                }
                turned = true;
                break;
            }
            if (turned) continue;
        }
        static const WordTable negation_words(kNegationWords);
        for (const std::string& piece : left_out.empty() ? shared_pieces : own_pieces) {
            if (!negation_words.contains(piece)) continue;
            if (at != index.positions.end() && entry_has_word(index.entries, at->second, normalize_word(piece)))
                continue;
            r.doubts.push_back("the word '" + piece + "' changes the meaning in a way this reader does not read");
            break;
        }
    }

    // A reading the question sets aside ("not forward Euler", "not the
    // discrete one") is never the one shown while another is read.
    std::stable_partition(readings.begin(), readings.end(), [](const Reading& r) {
        return std::none_of(r.doubts.begin(), r.doubts.end(),
                            [](const std::string& d) { return d.starts_with(kSetAsideDoubt); });
    });

    if (!model.relations.empty() && std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
            return r.clean() && is_relation_key(model, r.key);
        }))
        retain_listed_readings(readings, model.relations);

    // A yes-or-no question wants a verdict: a complete reading whose asked
    // result is true or false comes before a complete one that answers
    // with another kind of value ("is it stable?" is the Routh test's
    // verdict, not a list of poles), when it scores near it.
    if (!yes_no_words(tokens).empty()) {
        const auto boolean_target = [&](const Reading& r) {
            const ProcedureSpec* p = r.target ? find_procedure(model.procedures, r.key) : nullptr;
            return p && std::any_of(p->outputs.begin(), p->outputs.end(),
                                    [&](const OutputSpec& o) { return o.symbol == *r.target && o.kind == "boolean"; });
        };
        const auto reference =
            std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
        if (reference != readings.end() && !boolean_target(*reference)) {
            const auto verdict = std::find_if(reference + 1, readings.end(), [&](const Reading& r) {
                return r.clean() && boolean_target(r) && r.score >= kNamedResultShare * reference->score;
            });
            if (verdict != readings.end()) std::rotate(reference, verdict, verdict + 1);
        }
        // Beside a complete reading that answers the verdict the question
        // names ("poles at -1, -3. stable?" is the pole test's stability), a
        // complete one that answers with a number is no second reading of
        // the question: the H2 norm "of a stable transfer function" names
        // the word, not the verdict.
        std::vector<std::string> words;
        for (const std::string& w : token_words(tokens)) words.push_back(normalize_word(w));
        const auto verdict_target = [&](const Reading& r) {
            const ProcedureSpec* p = r.target ? find_procedure(model.procedures, r.key) : nullptr;
            const OutputSpec* named = p ? named_verdict(*p, words) : nullptr;
            return boolean_target(r) || (named && named->symbol == *r.target);
        };
        const auto first = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
        if (first != readings.end() && verdict_target(*first))
            for (Reading& r : readings) {
                if (&r == &*first || !r.clean() || verdict_target(r)) continue;
                const ProcedureSpec* p = r.target ? find_procedure(model.procedures, r.key) : nullptr;
                const bool number = p && std::any_of(p->outputs.begin(), p->outputs.end(), [&](const OutputSpec& o) {
                                        return o.symbol == *r.target && o.kind != "boolean" && o.kind != "text";
                                    });
                if (number) r.doubts.push_back("the question asks yes or no, which " + *r.target + " does not answer");
            }
    }

    order_count_readings(model, tokens, readings);

    // A reading that took its values from another form of them ("4/(3s+1)"
    // as K and tau) yields to a near complete reading that takes them as
    // written.
    {
        const auto converted = [](const Reading& r) {
            return std::any_of(r.soft_doubts.begin(), r.soft_doubts.end(), [](const std::string& d) {
                return d.ends_with(" are read from the transfer function");
            });
        };
        const auto reference =
            std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
        if (reference != readings.end() && converted(*reference)) {
            const auto direct = std::find_if(reference + 1, readings.end(), [&](const Reading& r) {
                return r.clean() && r.soft_doubts.empty() && r.score >= kNamedResultShare * reference->score;
            });
            if (direct != readings.end()) std::rotate(reference, direct, direct + 1);
        }
        // So does one still lacking inputs ("the unit-step response y(t) of
        // 12/(s^2 + 7s + 12) at the time the reading was taken" lacks the
        // time either way): the reading that lacks the same inputs and takes
        // the function as written leads.
        if (reference == readings.end() && !readings.empty() && converted(readings.front()) &&
            !readings.front().needs.empty() && readings.front().doubts.empty() && readings.front().unread == 0) {
            const Reading& top = readings.front();
            const auto direct = std::find_if(readings.begin() + 1, readings.end(), [&](const Reading& r) {
                return r.needs == top.needs && r.doubts.empty() && r.unread == 0 && !converted(r) &&
                       r.soft_doubts.size() < top.soft_doubts.size() && r.score >= kNamedResultShare * top.score;
            });
            if (direct != readings.end()) std::rotate(readings.begin(), direct, direct + 1);
        }
    }

    // A transfer function written in a capability's own form ("5/(0.5s+1)"
    // of K/(tau s + 1)): the near complete reading that takes its numbers as
    // that capability's parameters comes before one that takes the whole
    // function, for the same asked result. A function in another form
    // ("2/(s+2)", "3/((s+1)(s+3))") has numbers that are no parameters.
    {
        const auto reference =
            std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
        if (reference != readings.end()) {
            const auto specific = std::find_if(reference + 1, readings.end(), [&](const Reading& r) {
                return r.clean() && r.soft_doubts.size() <= reference->soft_doubts.size() &&
                       r.score >= kNamedResultShare * reference->score && reads_written_numbers(r, *reference);
            });
            if (specific != readings.end()) std::rotate(reference, specific, specific + 1);
        }
    }

    trace(readings);

    // Nothing the question asks for is a result of a capability here, and
    // none of its values goes to one: the question is outside the model.
    // A question that writes a matrix a reading takes is inside the model,
    // whatever else it lacks ("solve AP + PA' = -I for A = [-1 0; 1 -1]"):
    // it is answered with what that reading needs. A transfer function alone
    // is no such link: "the response of G(s) to sin(2t)" asks what no
    // capability here gives.
    const bool field_form = !values.matrices.empty() || std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return t.kind == TokenKind::list &&
               (t.text.find(';') != std::string::npos || t.text.starts_with("[[") || t.text.starts_with("{{"));
    });
    const bool read_any = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
        return r.in_scope || (is_relation_key(model, r.key) && (r.target || !r.placed.empty())) ||
               (field_form && !r.placed.empty());
    });
    if (readings.empty() || !read_any) {
        std::string detail;
        for (const std::string& n : notes) detail += (detail.empty() ? " (" : "; ") + n;
        if (!detail.empty()) detail += ")";
        Value record = refusal_record("OUT_OF_SCOPE", "No capability of this model reads this question" + detail +
                                                          ". Search the capabilities, or use a documented example.");
        record.set("alternatives", alternatives_json(model, candidate_keys(candidates, kAlternatives, index)));
        return record;
    }

    Value record = choose_reading(model, index, readings, tokens);
    // A question whose only link to the field is a common word ("moles",
    // "the phase of the moon", "settle a lawsuit"): no value read, none
    // written in a form of the field (a function, a matrix, a complex pole),
    // and two or more words the model does not know, half of its content
    // words. A typing correction that changes a word's first letter finds
    // another word than the one meant ("water" as "later", "moles" as
    // "poles"): the word counts as written. A verb's "-ing" form ("settles"
    // of "settling") is the known word.
    // One plain number placed on an incomplete reading is no link either
    // when at most one of the words is the model's: "a 75 kg rider" gives a
    // mass to a spring-mass reading that still lacks its spring and damper,
    // "the phase of the Moon on 1 March" a phase lead to a compensator
    // lacking its frequency. A question with more words of the field
    // ("5 % overshoot ... where should the closed-loop poles go") stays
    // with its reading.
    // Nor is mathematics at large a link: a question whose known words are
    // all words of arithmetic, calculus or everyday use ("the square root
    // of 2", "the integral of e^(-2t) sin(3t) dt", "a positive rate") and
    // none of the field's own ("pole", "gain", "loop", "stable") asks
    // nothing a capability here gives.
    const Value* placed = record.find("inputs");
    const Value* outcome = record.find("outcome");
    const Value* needs = record.find("needs");
    const bool lone_number = placed && placed->is_object() && placed->members().size() == 1 &&
                             placed->members().front().second.is_number() && needs && needs->is_array() &&
                             !needs->items().empty() && values.expressions.empty();
    if (placed && placed->is_object() && (placed->members().empty() || lone_number) && outcome &&
        outcome->is_string() && outcome->as_string() != "SOLVED" && values.complexes.empty() &&
        values.matrices.empty() && values.expressions.empty()) {
        std::size_t words = 0, unknown = 0, field = 0, everyday = 0;
        bool pi = false;
        WordSet seen;
        // The words of the question's expressions are values, not words.
        std::vector<Token> plain(tokens.begin(), tokens.end());
        for (std::size_t k = 0; k < plain.size() && k < original.size(); ++k)
            if (!plain[k].lower.empty() && !original[k].lower.empty() && plain[k].lower[0] != original[k].lower[0])
                plain[k] = original[k];
        for (const WrittenExpression& e : values.expressions)
            for (std::size_t k = e.begin; k < e.end && k < plain.size(); ++k) plain[k].kind = TokenKind::symbol;
        for (const QueryToken& token : question_word_forms(plain, seen, kQuestionWordForms)) {
            const std::string& w = token.front().word;
            if ((char_count(w) < 3 && w != "pi") || read_written_unit(w)) continue;
            ++words;
            const bool known = index.idf.contains(std::string_view(w)) || known_verb_form(index, w) ||
                               index.symbol_keys.contains(std::string_view(symbol_key(w)));
            unknown += !known;
            field += known && !among(w, kGeneralWords);
            everyday += known && among(w, kEverydaySenseWords);
            pi = pi || w == "pi";
        }
        // Only words of the field in their everyday sense, and no value at
        // all: "what is pi" alone, or beside a word the model does not know.
        const bool everyday_only =
            !lone_number && field > 0 && everyday == field && (unknown >= 1 || (words == 1 && pi));
        if ((unknown >= 2 && 2 * unknown >= words && (!lone_number || words - unknown <= 1)) ||
            (words > 0 && field == 0) || everyday_only) {
            Value refusal = refusal_record("OUT_OF_SCOPE",
                                           "No capability of this model reads this question: it shares only common "
                                           "words with them. Search the capabilities, or use a documented example.");
            refusal.set("alternatives", alternatives_json(model, candidate_keys(candidates, kAlternatives, index)));
            return refusal;
        }
    }
    return record;
}

Value first_choice(const Model& model, const CapabilityIndex& index, const std::vector<Reading>& readings,
                   std::span<const Token> question) {
    if (readings.empty())
        return refusal_record("OUT_OF_SCOPE",
                              "No capability of this model reads this question. Search the capabilities, or use a "
                              "documented example.");
    const auto reference = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.clean(); });
    if (reference == readings.end()) {
        // Without a complete reading, one that names the asked result
        // without a doubt and only lacks inputs says what to give, before a
        // near one that doubts its wording or leaves values unread ("x(t)
        // for A, B, x0" asks for t; "zero-order hold of 4/(s+2)" asks for T
        // of the hold of a transfer function, not of a first-order lag).
        const Reading& front = readings.front();
        // A method the question calls by its proper name is the one that
        // says what to give, before a stronger reading of another named
        // method that the same values fit ("using Cohen-Coon, what PID
        // settings" from a gain and a time constant lacks Cohen-Coon's dead
        // time, not the lag of the Ziegler-Nichols reaction curve).
        // A name said that is a piece of the front's own ("the Routh array"
        // of "Routh-Hurwitz") calls the front too: where the front finds its
        // asked result without a doubt, the other reading that says the name
        // whole ("(Routh, j-omega crossing)") but finds no result is not
        // called before it.
        std::vector<std::string> question_words;
        for (const std::string& w : token_words(question)) question_words.push_back(normalize_word(w));
        if (front.score > 0.0f && !says_method_name(model, front.key, question_words)) {
            const Reading* called = reading_of_called_method(model, readings, front, question_words);
            const bool front_called =
                called && front.target && front.doubts.empty() && !called->target &&
                names_piece_of(model, front.key, said_method_names(model, called->key, question_words));
            if (called && !front_called) {
                std::vector<std::string> keys;
                for (const Reading& r : readings)
                    if (keys.size() < kAlternatives && r.key != called->key &&
                        std::find(keys.begin(), keys.end(), r.key) == keys.end())
                        keys.push_back(r.key);
                return answer_record(model, *called, "reader", alternatives_json(model, keys));
            }
        }
        // A reading that doubts a word the question asks about ("dc",
        // "overshoot") yields to a near one whose capability's name holds
        // that word, that names its result, doubts less and leaves no more
        // values unread and inputs missing ("temperature rise" reads no
        // rise time that lacks both its values): "the
        // steady-state (DC) gain from u to y" of a written system is the DC
        // gain of the state-space model, not its response at a time.
        std::vector<std::string> foreign;
        for (const std::string& d : front.doubts) {
            constexpr std::string_view open = "the question asks about '";
            constexpr std::string_view close = "', which this capability does not mention";
            if (d.starts_with(open) && d.ends_with(close) && d.size() > open.size() + close.size())
                foreign.push_back(normalize_word(d.substr(open.size(), d.size() - open.size() - close.size())));
        }
        if (!foreign.empty() && front.score > 0.0f) {
            const Reading* named = nullptr;
            for (const Reading& r : readings) {
                if (r.key == front.key || !r.target || r.doubts.size() >= front.doubts.size() ||
                    r.needs.size() + r.unread > front.needs.size() + front.unread ||
                    r.score < kNamedResultShare * front.score || (named && named->score >= r.score))
                    continue;
                const auto name = label_candidates(capability_name_kind(model, r.key).name);
                const bool holds = std::any_of(foreign.begin(), foreign.end(), [&](const std::string& w) {
                    return std::any_of(name.begin(), name.end(), [&](const LabelCandidate& c) { return c.word == w; });
                });
                if (holds) named = &r;
            }
            if (named) {
                std::vector<std::string> keys;
                for (const Reading& r : readings)
                    if (keys.size() < kAlternatives && r.key != named->key &&
                        std::find(keys.begin(), keys.end(), r.key) == keys.end())
                        keys.push_back(r.key);
                return answer_record(model, *named, "reader", alternatives_json(model, keys));
            }
        }
        // A front that leaves a value of the question unread yields to a
        // near reading that names its result, reads every value and lacks
        // nothing, doubting no more: "what loop gain is needed at the point
        // s = -2 + 2j" of poles written is the gain at that test point, not
        // the breakaway gains that leave the point unread.
        if (front.unread > 0 && front.score > 0.0f) {
            const auto reads_all = std::find_if(readings.begin() + 1, readings.end(), [&](const Reading& r) {
                return r.key != front.key && r.target && r.needs.empty() && r.unread == 0 &&
                       r.doubts.size() <= front.doubts.size() && r.score >= kNamedResultShare * front.score;
            });
            if (reads_all != readings.end()) {
                std::vector<std::string> keys;
                for (const Reading& r : readings)
                    if (keys.size() < kAlternatives && &r != &*reads_all && r.key != reads_all->key &&
                        std::find(keys.begin(), keys.end(), r.key) == keys.end())
                        keys.push_back(r.key);
                return answer_record(model, *reads_all, "reader", alternatives_json(model, keys));
            }
        }
        if (!names_asked_result(front) && front.score > 0.0f) {
            const auto named = std::find_if(readings.begin() + 1, readings.end(), [&](const Reading& r) {
                return names_asked_result(r) && r.score >= kNamedResultShare * front.score;
            });
            if (named != readings.end()) {
                std::vector<std::string> keys;
                for (const Reading& r : readings)
                    if (keys.size() < kAlternatives && &r != &*named && r.key != named->key) keys.push_back(r.key);
                return answer_record(model, *named, "reader", alternatives_json(model, keys));
            }
        }
        std::vector<std::string> keys;
        for (std::size_t i = 1; i < readings.size() && keys.size() < kAlternatives; ++i)
            if (readings[i].key != readings.front().key) keys.push_back(readings[i].key);
        return answer_record(model, readings.front(), "reader", alternatives_json(model, keys));
    }

    // A complete reading of one named method never answers a question that
    // calls another method by its name and none of this one's: "Ziegler-
    // Nichols PI for K = 2, tau = 10 s, theta = 2 s, tau_c = 3 s" is no SIMC
    // tuning, whose inputs merely fit. The method called, read near enough,
    // says what it lacks; when two are called, the choice is left below.
    {
        std::vector<std::string> question_words;
        for (const std::string& w : token_words(question)) question_words.push_back(normalize_word(w));
        if (reference->score > 0.0f && other_method_named(model, reference->key, question_words)) {
            const Reading* called = reading_of_called_method(model, readings, *reference, question_words);
            if (called && !called->clean()) {
                std::vector<std::string> keys;
                for (const Reading& r : readings)
                    if (keys.size() < kAlternatives && r.key != called->key &&
                        std::find(keys.begin(), keys.end(), r.key) == keys.end())
                        keys.push_back(r.key);
                return answer_record(model, *called, "reader", alternatives_json(model, keys));
            }
        }
    }

    // A complete reading asked with a word its capability lacks yields to a
    // near one whose results hold that word, that finds its result, reads
    // every value and only lacks inputs, where the words that one lacks are
    // commoner in the capabilities than the word it holds: "what optimal
    // state feedback gain K" is the LQR gain ("optimal gain"), lacking its
    // weights, not the deadbeat state-feedback gain.
    if (const std::vector<std::string> lacked = foreign_asked_words(*reference); !lacked.empty()) {
        // A compound ("state-feedback") weighs as its rarest piece.
        const auto rarest = [&](const std::vector<std::string>& words) {
            float best = 0.0f;
            for (const std::string& w : words)
                for (const std::string& piece : hyphen_pieces(w))
                    if (const auto at = index.idf.find(std::string_view(normalize_word(piece))); at != index.idf.end())
                        best = std::max(best, at->second);
            return best;
        };
        const float lacked_weight = rarest(lacked);
        const Reading* holder = nullptr;
        for (const Reading& r : readings)
            if (&r != &*reference && r.key != reference->key && r.target && r.doubts.empty() && r.unread == 0 &&
                !r.needs.empty() && r.score >= kCalledByNameShare * reference->score &&
                results_hold_words(model, r, lacked) && rarest(foreign_asked_words(r)) < lacked_weight &&
                (!holder || r.score > holder->score))
                holder = &r;
        if (holder) return answer_record(model, *holder, "reader", alternatives_json(model, {reference->key}));
    }
    AlternativeState state;
    state.remaining =
        std::span<const Reading>(readings).subspan(static_cast<std::size_t>(reference - readings.begin()) + 1);
    state.reference = &*reference;
    state.model = &model;
    std::vector<std::string> words;
    for (const std::string& w : token_words(question)) words.push_back(normalize_word(w));
    std::vector<std::string> alternatives;
    while (alternatives.size() < kAlternatives) {
        const Reading* r = next_alternative(state);
        if (!r) break;
        alternatives.push_back(r->key);
    }
    // A yes-or-no question that two capabilities answer with the same
    // verdict from the same values: the one the pack lists first answers
    // (the textbook test before its variants), and the record names the
    // others.
    const Reading* first =
        alternatives.empty() ? nullptr : same_verdict(model, *reference, alternatives, readings, words);
    if (first) {
        std::vector<std::string> others;
        if (first->key != reference->key) others.push_back(reference->key);
        for (const std::string& k : alternatives)
            if (k != first->key) others.push_back(k);
        return answer_record(model, *first, "reader", alternatives_json(model, others));
    }
    // A complete reference that finds no result of its capability named
    // beside the one near complete reading that finds its result: that one
    // answers ("steady state value of the step response" is the final
    // value, not the error constants, which need a loop error asked).
    if (!alternatives.empty() && !reference->target) {
        const Reading* targeted = nullptr;
        std::size_t count = 0;
        for (const std::string& key : alternatives) {
            const auto r =
                std::find_if(readings.begin(), readings.end(), [&](const Reading& x) { return x.key == key; });
            if (r != readings.end() && r->target) {
                targeted = &*r;
                ++count;
            }
        }
        if (count == 1) {
            std::vector<std::string> others = {reference->key};
            for (const std::string& k : alternatives)
                if (k != targeted->key) others.push_back(k);
            return answer_record(model, *targeted, "reader", alternatives_json(model, others));
        }
    }
    if (!alternatives.empty()) {
        std::vector<const Reading*> others;
        for (const std::string& key : alternatives) {
            const auto r =
                std::find_if(readings.begin(), readings.end(), [&](const Reading& x) { return x.key == key; });
            others.push_back(r == readings.end() ? nullptr : &*r);
        }
        Value record = answer_record(model, *reference, "reader", alternatives_json(model, alternatives));
        if (results_agree(model, *reference, record, others)) return record;
        std::vector<const Reading*> close = others;
        close.insert(close.begin(), &*reference);
        const Reading* called = called_by_name(model, close, words);
        if (!called) called = scalar_twin(model, close);
        if (!called) called = called_by_name_word(model, close, words);
        // The one close reading that holds every word the question asks
        // with, while each other one lacks one: "where is the gain
        // crossover" is the crossover of the margins, not the gain of the
        // transfer function.
        if (!called) {
            const Reading* holding = nullptr;
            bool several = false;
            for (const Reading* r : close) {
                if (!r || asks_foreign_word(*r)) continue;
                several = several || holding;
                holding = r;
            }
            if (holding && !several && holding->clean() && holding->target) called = holding;
        }
        if (called) {
            std::vector<std::string> rest;
            for (const Reading* r : close)
                if (r && r != called) rest.push_back(r->key);
            return answer_record(model, *called, "reader", alternatives_json(model, rest));
        }
        std::string keys = reference->key;
        for (const std::string& k : alternatives) keys += ", " + k;
        return close_call(std::move(record),
                          "This question can be read by several capabilities (" + keys + "): choose one.");
    }

    // A complete reading whose result the question does not say, or that
    // the question asks with a word it does not hold, never answers while
    // another reading names the asked result and only lacks values: that
    // one asks for them ("peak time when the damping ratio is 0.4" is no
    // overshoot; "step response of 3/(s+3)" is no DC gain; "prewarped
    // Tustin" is no plain Tustin).
    if (result_unsaid(*reference) || asks_foreign_word(*reference)) {
        const Reading* named = nullptr;
        for (const Reading& r : readings)
            if (&r != &*reference && names_asked_result(r) && r.score >= kNamedResultShare * reference->score &&
                (!named || r.score > named->score))
                named = &r;
        if (named) return answer_record(model, *named, "reader", alternatives_json(model, {reference->key}));
    }
    // A complete reading whose result the question names only by a word
    // before its noun ("phase" of "phase margin") never answers while
    // another reading names its result's noun and only lacks values: "phase
    // of G(s) = 10/(s+1) in degrees" asks the phase at a frequency not
    // given, not the phase margin.
    if (const auto short_of_noun = words_short_of_noun(model, *reference, words); !short_of_noun.empty()) {
        const Reading* named = nullptr;
        for (const Reading& r : readings)
            if (&r != &*reference && names_asked_result(r) && says_result_with(model, r, words, short_of_noun) &&
                r.score >= kNamedResultShare * reference->score && (!named || r.score > named->score))
                named = &r;
        if (named) return answer_record(model, *named, "reader", alternatives_json(model, {reference->key}));
    }

    const Reading& top_reading = readings.front();
    // A complete reference that the question asks with a word its
    // capability does not hold never answers beside a stronger reading that
    // reads every value too, lacks no input and whose results hold the
    // words asked, only not telling which of them: "the crossover
    // frequency of L(s)" is no frequency of the sensitivity peak, whose
    // inputs merely fit. The stronger one says what it lacks.
    if (top_reading.key != reference->key && top_reading.score > reference->score && asks_foreign_word(*reference) &&
        !asks_foreign_word(top_reading) && !top_reading.target && top_reading.needs.empty() &&
        top_reading.unread == 0 && results_hold_words(model, top_reading, foreign_asked_words(*reference)))
        return answer_record(model, top_reading, "reader", alternatives_json(model, {reference->key}));
    // A much stronger reading that names its result and only lacks values
    // beats a reference that names none: the question asks for the top's
    // result and did not give all of it ("peak time for zeta = 0.5").
    if (top_reading.key != reference->key && top_reading.doubts.empty() && top_reading.unread == 0 &&
        top_reading.soft_doubts.size() < reference->soft_doubts.size() &&
        top_reading.score >= kCloseCallFactor * reference->score)
        return answer_record(model, top_reading, "reader", alternatives_json(model, {reference->key}));
    // A stronger reading that doubts itself because the question does not
    // tell it from the reference's capability, or because the question sets
    // aside the estimate it gives ("not the rule of thumb"), leaves the
    // reference.
    const std::string twin = "which tells this capability from " + capability_name_kind(model, reference->key).name;
    // So does one whose gain is no gain at the limit of stability asked.
    const bool yields = std::any_of(top_reading.doubts.begin(), top_reading.doubts.end(), [&](const std::string& d) {
        return d.ends_with(twin) || d.starts_with(kSetAsideDoubt) || d == kStabilityLimitDoubt;
    });
    // A stronger reading that left a value unplaced and lacks inputs the
    // reference read, or that placed none of the question's values at all,
    // read less of the question ("H(z) = ..." is no G(s); the poles
    // "-2.5 ± 4j" are no damping ratio of a capability that takes zeta).
    // So did one that placed no list where the reference placed the
    // transfer function the question writes ("the identified model is G(s)
    // = 1.5/((8s + 1)(2s + 1)) ... changed by 12 s after the step" is its
    // step response, no model fitted to a measured peak).
    const auto placed_list = [](const Reading& r) {
        return std::any_of(r.placed.begin(), r.placed.end(),
                           [](const auto& p) { return input_value_json(p.second).is_array(); });
    };
    const bool read_less = top_reading.unread > reference->unread && !top_reading.needs.empty() &&
                           (top_reading.placed.empty() ||
                            std::any_of(top_reading.needs.begin(), top_reading.needs.end(),
                                        [&](const std::string& n) {
                                            return std::any_of(reference->placed.begin(), reference->placed.end(),
                                                               [&](const auto& p) { return p.first == n; });
                                        }) ||
                            (reference->clean() && placed_list(*reference) && !placed_list(top_reading)));
    // A stronger reading that left a value unplaced, for the result the
    // complete reference gives from every value of the question, read less
    // of it too ("the bilinear transform prewarped at 12 rad/s" is the
    // prewarped Tustin, whose reading places the 12 that plain Tustin
    // leaves).
    const auto top_words = target_meaning_words(model.procedures, top_reading);
    const bool left_value = top_reading.unread > 0 && reference->unread == 0 && reference->target &&
                            top_reading.target &&
                            (*top_reading.target == *reference->target ||
                             (top_words && top_words == target_meaning_words(model.procedures, *reference)));
    // A stronger reading that names no result, lacks no input and leaves a
    // value unplaced, beside a complete reference that places every value
    // the stronger one placed and that one too, read less of the question
    // where neither names the result: "the bilinear transform prewarped at 5
    // rad/s ... the denominator polynomial in z" is the prewarped Tustin,
    // whose reading places the 5 that plain Tustin leaves.
    const bool places_more =
        !top_reading.target && top_reading.needs.empty() && top_reading.unread > 0 && reference->unread == 0 &&
        reference->placed.size() > top_reading.placed.size() &&
        std::all_of(top_reading.placed.begin(), top_reading.placed.end(), [&](const auto& p) {
            return std::any_of(reference->placed.begin(), reference->placed.end(), [&](const auto& q) {
                return q.first == p.first && json_equal(input_value_json(q.second), input_value_json(p.second));
            });
        });
    // A stronger reading that lacks the very input the question asks for,
    // where the reference gives it, reads the question backwards: "find K
    // that puts the closed-loop poles at -1 ± j" asks the gain that places
    // them, not the poles a given gain puts.
    const bool asks_its_input =
        reference->target && top_reading.asked_input == *reference->target &&
        std::find(top_reading.needs.begin(), top_reading.needs.end(), *reference->target) != top_reading.needs.end();
    // A stronger reading whose asked words name one of its own inputs,
    // which the question gives ("the time constant of the plant 4/(3s+1)"
    // is the plant's tau, given, of the proportional loop that lacks its
    // gain), yields to the complete reference that finds its result: the
    // first-order system's time constant.
    const bool asks_given_input = reference->target && top_reading.asked_input && !top_reading.clean() &&
                                  std::any_of(top_reading.placed.begin(), top_reading.placed.end(),
                                              [&](const auto& p) { return p.first == *top_reading.asked_input; });
    // A stronger reading that doubts the symbol the question asks with
    // ("M_r in dB ...") yields to the reference whose result that symbol
    // names.
    const ProcedureSpec* reference_procedure = find_procedure(model.procedures, reference->key);
    const bool asks_its_symbol = reference->target && reference_procedure && top_reading.asked_symbol &&
                                 names_an_output_symbol(*reference_procedure, *top_reading.asked_symbol);
    if (top_reading.key == reference->key || yields || read_less || left_value || places_more || asks_its_input ||
        asks_given_input || asks_its_symbol ||
        (top_reading.score < kCloseCallFactor * reference->score &&
         !readings_equivalent(model, *reference, index, top_reading)))
        return answer_record(model, *reference, "reader", Value::array());
    Value record = answer_record(model, top_reading, "reader", alternatives_json(model, {reference->key}));
    if (results_agree(model, top_reading, record, {&*reference})) return record;
    if (const Reading* called = called_by_name(model, {&top_reading, &*reference}, words))
        return answer_record(model, *called, "reader",
                             alternatives_json(model, {called == &top_reading ? reference->key : top_reading.key}));
    return close_call(std::move(record), "This could be " + capability_name_kind(model, top_reading.key).name + " or " +
                                             capability_name_kind(model, reference->key).name + ": choose one.");
}

// A yes-or-no test that refuses a special case of its method (a zero in the
// first column of the Routh array) leaves the verdict to a complete reading
// of the same values whose capability names the verdict asked: "is
// s^3 + 4s^2 + 5s + 20 stable?" is answered from its poles (marginally
// stable), and the record names the test that could not decide. A test of
// the open loop that refuses its loop (an integrator on the Nyquist contour)
// leaves the verdict to the loop's characteristic polynomial.
Value verdict_of_twin(const Model& model, const CapabilityIndex& index, const std::vector<Reading>& readings,
                      std::span<const Token> question, Value record) {
    const Value* outcome = record.find("outcome");
    const Value* key = record.find("capability");
    if (!outcome || !outcome->is_string() || outcome->as_string() != "INVALID_INPUT" || !key || !key->is_string())
        return record;
    const auto used = std::find_if(readings.begin(), readings.end(),
                                   [&](const Reading& r) { return r.key == key->as_string() && r.clean(); });
    if (used == readings.end() || !used->target) return record;
    std::vector<std::string> words;
    for (const std::string& w : token_words(question)) words.push_back(normalize_word(w));
    const ProcedureSpec* own = find_procedure(model.procedures, used->key);
    if (!own || !yes_no_output(*own, question) || !named_verdict(*own, words)) return record;
    // The twin need not be among the candidates read: the test's own words
    // ("stable") may rank it alone. Every capability with a verdict the
    // question names is read.
    const QuestionValues values = question_values(question, index.expression_variables);
    for (const ProcedureSpec& p : model.procedures) {
        if (p.key == used->key) continue;
        const OutputSpec* verdict = named_verdict(p, words);
        if (!verdict) continue;
        Reading twin = read_capability(index, model, p, question, values);
        // A characteristic polynomial of the unity-feedback loop holds the
        // loop's transfer function in another form.
        if (!twin.clean() || !(twin.unity_loop || same_placed_values(twin, *used))) continue;
        twin.target = verdict->symbol;
        Value other = answer_record(model, twin, "reader", alternatives_json(model, {used->key}));
        const Value* solved = other.find("outcome");
        if (solved && solved->is_string() && solved->as_string() == "SOLVED") return other;
    }
    return record;
}

}  // namespace

Value choose_reading(const Model& model, const CapabilityIndex& index, const std::vector<Reading>& readings,
                     std::span<const Token> question) {
    return verdict_of_twin(model, index, readings, question, first_choice(model, index, readings, question));
}

Value ask(const Model& model, std::string_view question) {
    if (decode_text(question, kQuestionCharLimit + 1).size() > kQuestionCharLimit)
        return refusal_record("INVALID_INPUT",
                              "The question is longer than " + std::to_string(kQuestionCharLimit) + " characters.");
    // A check against a bound before the value asked is read as the value
    // asked: the bound is never an input.
    const std::vector<Token> tokens = with_named_quantity_for_it(
        with_bound_check_as_value(read_list_symbols(read_arithmetic_values(read_pi_numbers(read_value_words(
            without_closing_remarks(without_background_clauses(without_question_label(without_described_parts(
                                        without_taken_back_statement(tokenize_question(question))))),
                                    model)))))));
    if (tokens.size() >= kQuestionTokenLimit)
        return refusal_record("INVALID_INPUT", "The question is too long to read.");
    if (tokens.empty())
        return refusal_record("UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples.");

    const std::shared_ptr<const CapabilityIndex> index = capability_index(model);
    // A question that makes claims is read first without them. That reading
    // answers when it solves and the question as written does not, or when
    // both solve the same capability from the same values (the claim's check
    // then says which result is asked). A claim is never an input, but a
    // value the question gives only inside a claim ("I expect a damping
    // ratio of 0.5") leaves the claim-free reading short, and the question
    // is read as written.
    bool checked_value = false;
    const std::vector<Token> claim_free = without_claims(tokens, &checked_value);
    if (claim_free.size() != tokens.size() ||
        !std::equal(claim_free.begin(), claim_free.end(), tokens.begin(),
                    [](const Token& a, const Token& b) { return a.text == b.text; })) {
        Value freed = answer_tokens(model, *index, claim_free);
        if (solved(freed)) {
            // A claim put to the check is never an input: the reading
            // without it answers.
            if (checked_value) return freed;
            Value written = answer_tokens(model, *index, tokens);
            if (same_request(freed, written)) return freed;
            // "It must settle within 2 % in 1.5 s with at most 10 %
            // overshoot": where the question as written puts the bound on an
            // input and the reading without it puts another value there,
            // leaving the bound out moved a value onto the bound's input.
            if (!solved(written) && !moved_onto_input(freed, written)) return freed;
            return written;
        }
    }
    return answer_tokens(model, *index, tokens);
}

namespace {

// The answer record of a question's tokens: the documented questions first,
// then the readings.
Value answer_tokens(const Model& model, const CapabilityIndex& index, std::span<const Token> tokens) {
    const auto [start, end] = strip_question_fillers(tokens);
    const std::span<const Token> all(tokens);
    const std::span<const Token> core = all.subspan(start, end - start);

    std::vector<FormMatch> matches;
    for (const DocumentedQuestion& doc : index.documented) {
        if (auto values = read_documented_form(doc, core)) matches.push_back({&doc, *std::move(values)});
        if (matches.size() >= kDocumentedMatches) break;
    }
    if (!matches.empty()) return form_path(model, matches, core, all);
    return reader_path(model, index, core, all);
}

}  // namespace

}  // namespace kz

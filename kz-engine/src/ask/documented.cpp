// Documented questions: turning one "forms" entry of a pack into the token
// pattern that typed questions are matched against. The builder finds where
// the question writes each input's value, keeps the places that are
// unambiguous and that the form's checks confirm as slots, and keeps the
// form's own values for the other inputs.
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "kz/ask.h"
#include "kz/num.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Where a form's question writes the value of one input.
struct SlotCandidate {
    std::string name;
    // An index into the stripped tokens of the form's question, not into the full question.
    std::size_t token = 0;
    std::optional<std::size_t> element;  // a list element, or the whole token
    // How the text at this place turns into the input's value; it is found by trying which reading
    // gives the form's own value.
    SlotConversion conversion;
};

// What is left of a candidate once it is accepted. The list element needs no field of its own,
// because the ListElement conversion carries its index.
struct Slot {
    std::size_t token = 0;
    SlotConversion conversion;
};

// A missing member and one that is not a string both give null, so callers need only one test.
const json::Value* text_member(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m : nullptr;
}

// Fillers are cut from both ends. The form's question and its checks' questions must both pass
// through here, since confirm_slots compares them token by token at equal indices.
std::vector<Token> stripped_tokens(std::string_view question) {
    std::vector<Token> tokens = tokenize_question(question);
    const auto [start, end] = strip_question_fillers(tokens);
    return std::vector<Token>(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                              tokens.begin() + static_cast<std::ptrdiff_t>(end));
}

// An integer literal within 64 bits: an optional sign and digits only.
bool integer_literal(const json::Value& v) { return v.is_number() && parse_int_text(v.number_text()).has_value(); }

// The "si" number of a relation form's value.
std::optional<double> si_number(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    const json::Value* si = v.find("si");
    if (!si || !si->is_number()) return std::nullopt;
    return json_number_value(*si);
}

// What the builder reads of the model for one form.
struct FormContext {
    const Model& model;
    // Null for other forms. This pointer also chooses how values are compared: by their "si"
    // numbers when it is set, as plain JSON otherwise.
    const RelationSpec* relation = nullptr;  // set for a relation form

    // The kind of the relation's symbol `name`, when the symbol exists and
    // its kind is one of the model's.
    const KindSpec* symbol_kind(std::string_view name) const {
        if (!relation) return nullptr;
        for (const RelationSymbol& s : relation->symbols) {
            if (s.name != name) continue;
            // A symbol whose kind the model does not know gives null, the same as an unknown
            // symbol, and its numbers then yield no candidate.
            auto it = model.kinds.find(s.kind);
            return it == model.kinds.end() ? nullptr : &it->second;
        }
        return nullptr;
    }
};

bool dimensionless(const Dimension& d) { return d == Dimension{}; }

// The SI value of a number written before a unit of the given kind.
double si_of(double x, const Unit& unit, const KindSpec& kind) {
    // An offset matters for a point on a scale but not for a difference. With factor 1 and offset
    // 273.15, 20 becomes 293.15 as a temperature and stays 20 as a temperature difference.
    return kind.difference ? x * unit.factor : x * unit.factor + unit.offset;
}

// Converts the number at token i to SI and compares it with the "si" of the form's value. "5 ms"
// fits an input whose si is 0.005, since 5 * 0.001 is 0.005.
void relation_number_candidate(const FormContext& ctx, const std::vector<Token>& T, std::size_t i,
                               const std::string& name, const json::Value& value, std::vector<SlotCandidate>& out) {
    const KindSpec* kind = ctx.symbol_kind(name);
    const auto s = si_number(value);
    if (!kind || !s) return;
    const double x = T[i].value;
    double y = 0.0;
    std::string unit_text;
    auto u = read_unit_after(T, i);
    // A unit counts only when its dimension is that of the symbol. A dimensionless symbol also
    // takes the number as written, with an empty unit text; for other symbols a number without a
    // fitting unit is no candidate.
    if (u && u->unit.dim == kind->dim) {
        y = si_of(x, u->unit, *kind);
        unit_text = u->text;
    } else if (dimensionless(kind->dim)) {
        y = x;
    } else {
        return;
    }
    // The flag is true when only the negated number fits, as when the question writes "5 V" and
    // the form holds -5. Zero fits the first test, so it is never marked as negated.
    if (close_numbers(y, *s, 1e-9))
        out.push_back({name, i, std::nullopt, {SlotConversion::NumberWithUnit{unit_text, false}}});
    else if (close_numbers(-y, *s, 1e-9))
        out.push_back({name, i, std::nullopt, {SlotConversion::NumberWithUnit{unit_text, true}}});
}

// Tries the readings from the plainest to the least plain and keeps the first that gives the
// form's value, so one number yields at most one candidate per input.
void number_candidate(const std::vector<Token>& T, std::size_t i, const std::string& name, const json::Value& value,
                      std::vector<SlotCandidate>& out) {
    const double x = T[i].value;
    if (value.is_number()) {
        const auto v = json_number_value(value);
        if (!v) return;
        if (close_numbers(x, *v, 1e-9)) {
            // Records whether the form wrote its value as an integer literal, so 5 and 5.0 lead to
            // different conversions although they compare as equal.
            out.push_back({name, i, std::nullopt, {SlotConversion::Number{integer_literal(value)}}});
        } else if (i + 1 < T.size() && T[i + 1].text == "%" && close_numbers(x / 100.0, *v, 1e-9)) {
            // "50 %" with a form value of 0.5 ends here: 50 is not 0.5, but the next token is "%"
            // and 50 / 100 is.
            out.push_back({name, i, std::nullopt, {SlotConversion::Percent{}}});
        } else if (auto u = read_unit_after(T, i); u && close_numbers(x * u->unit.factor + u->unit.offset, *v, 1e-9)) {
            // For a plain number the question writes with a unit: "5 ms" and 0.005 fit with a
            // factor of 0.001. There is no kind to ask here, so the unit's offset is always added.
            out.push_back({name, i, std::nullopt, {SlotConversion::ScaledByUnit{u->text}}});
        }
        return;
    }
    if (!value.is_string()) return;
    // A text such as "5 ms": its number must be the token's and its unit the
    // one written after the token.
    const std::string& w = value.as_string();
    const std::vector<Token> W = tokenize_question(w);
    if (W.empty() || W[0].kind != TokenKind::number || !close_numbers(W[0].value, x, 1e-9)) return;
    const std::string_view trimmed = trim_unicode_space(w);
    // The text has to begin with the number token as it was written, because the next line cuts
    // off that many bytes to get the unit: "5 ms" without "5" leaves " ms", trimmed to "ms".
    if (!trimmed.starts_with(W[0].text)) return;
    const std::string rest(trim_unicode_space(trimmed.substr(W[0].text.size())));
    // A text holding only a number gives no candidate; its value stays fixed unless another place
    // fits.
    if (rest.empty()) return;
    auto u = read_unit_after(T, i);
    // The unit is compared by its spelling, not by its size, so two names of the same unit do not
    // match here.
    if (!u || u->text != rest) return;
    out.push_back({name, i, std::nullopt, {SlotConversion::NumberWithUnit{rest, false}}});
}

// A list in the question can stand for a whole input, given as a text or an array, or for a single
// number that is one of its elements.
void list_candidate(const std::vector<Token>& T, std::size_t i, const std::string& name, const json::Value& value,
                    std::vector<SlotCandidate>& out) {
    auto L = read_value_list(T[i].text);
    if (!L) return;
    if (value.is_string()) {
        const std::string S(trim_unicode_space(value.as_string()));
        const bool brackets = S.starts_with("[");
        // A text without brackets, such as "1, 2, 3", is wrapped so that the list reader takes it.
        // `brackets` is kept in the conversion to remember how the form writes its text.
        auto P = read_value_list(brackets ? S : "[" + S + "]");
        if (P && values_close(*L, *P)) out.push_back({name, i, std::nullopt, {SlotConversion::ListText{brackets}}});
    } else if (value.is_array()) {
        if (values_close(*L, value)) out.push_back({name, i, std::nullopt, {SlotConversion::List{}}});
    } else if (value.is_number()) {
        const auto v = json_number_value(value);
        if (!v) return;
        // For [3, 5, 7] and an input of 5 this gives one candidate with k = 1. For [5, 5] it gives
        // two for the same input, and unambiguous_slots then drops both.
        for (std::size_t k = 0; k < L->items().size(); ++k) {
            const auto e = json_number_value(L->items()[k]);
            if (e && close_numbers(*e, *v, 1e-9))
                out.push_back({name, i, k, {SlotConversion::ListElement{k, integer_literal(value)}}});
        }
    }
}

// Tries each input at each number or list and keeps all matches, even conflicting ones. Choosing
// is left to unambiguous_slots, which needs to see the conflicts.
std::vector<SlotCandidate> find_candidates(const FormContext& ctx, const std::vector<Token>& T,
                                           const json::Value& inputs) {
    std::vector<SlotCandidate> out;
    for (std::size_t i = 0; i < T.size(); ++i) {
        const Token& t = T[i];
        if (t.kind != TokenKind::number && t.kind != TokenKind::list) continue;
        // In "m^2" the 2 belongs to the unit or the formula and must not be taken for an input
        // that happens to be 2.
        if (i > 0 && T[i - 1].text == "^") continue;  // an exponent
        for (const auto& [name, value] : inputs.members()) {
            // A relation's inputs are single quantities with an SI number here, so list tokens are
            // passed over for such a form.
            if (ctx.relation) {
                if (t.kind == TokenKind::number) relation_number_candidate(ctx, T, i, name, value, out);
            } else if (t.kind == TokenKind::number) {
                number_candidate(T, i, name, value, out);
            } else {
                list_candidate(T, i, name, value, out);
            }
        }
    }
    return out;
}

// The candidates that alone claim their place and their input, at a value
// written only once in the question.
std::vector<std::pair<std::string, Slot>> unambiguous_slots(const std::vector<Token>& T,
                                                            const std::vector<SlotCandidate>& candidates) {
    // The same number written twice makes it unclear which one the input means, so "2 V and 2 A"
    // gives no slot for either. Exponents are not counted: in "2 m^2" the first 2 is still written
    // once.
    auto written_once = [&](std::size_t i) {
        for (std::size_t j = 0; j < T.size(); ++j) {
            if (j == i || (j > 0 && T[j - 1].text == "^")) continue;
            if (T[j].kind == T[i].kind && T[j].lower == T[i].lower) return false;
        }
        return true;
    };
    std::vector<std::pair<std::string, Slot>> slots;
    for (const SlotCandidate& c : candidates) {
        // A candidate for the whole token conflicts with any other at that token, while two
        // different elements of one list can live side by side. Each candidate counts itself, so a
        // count of 1 means that it is alone.
        const auto same_place = std::count_if(candidates.begin(), candidates.end(), [&](const SlotCandidate& d) {
            return d.token == c.token && (!d.element || !c.element || *d.element == *c.element);
        });
        const auto same_name = std::count_if(candidates.begin(), candidates.end(),
                                             [&](const SlotCandidate& d) { return d.name == c.name; });
        if (same_place == 1 && same_name == 1 && written_once(c.token))
            slots.push_back({c.name, {c.token, c.conversion}});
    }
    return slots;
}

// The JSON of a value placed on a trial, as the check's "inputs" write it.
std::optional<json::Value> trial_value_json(const FormContext& ctx, const std::string& name, const InputValue& v) {
    // Other forms compare the value as it is. For a relation the placed value must be a text such
    // as "5 ms", which is read back into {"si": 0.005} so that it has the shape of the check's
    // input.
    if (!ctx.relation) return input_value_json(v);
    const std::string* text = v.as_text();
    if (!text) return std::nullopt;
    const std::vector<Token> tokens = tokenize_question(*text);
    if (tokens.empty() || tokens[0].kind != TokenKind::number) return std::nullopt;
    double z = tokens[0].value;
    // Without a unit the number is taken as SI already, which is what an empty unit text in the
    // conversion stands for.
    if (auto u = read_unit_after(tokens, 0)) {
        const KindSpec* kind = ctx.symbol_kind(name);
        if (!kind) return std::nullopt;
        z = si_of(z, u->unit, *kind);
    }
    return json::Value::object({{"si", double_json(z)}});
}

// A slot passes a check when the check changes its input and reading the
// check's question at the slot gives the check's value.
bool trial_passes(const FormContext& ctx, const std::vector<Token>& T, const std::string& key,
                  const std::pair<std::string, Slot>& slot, const std::vector<Token>& C, const WordSet& changed,
                  const json::Value& check_inputs) {
    const auto& [name, s] = slot;
    // A check that leaves this input alone tells nothing in favour of the slot, so it does not
    // pass.
    if (!changed.contains(std::string_view(name))) return false;
    // The trial is a copy of the form with this slot as its only binding, so the first placed
    // value below is the slot's. It goes through read_documented_form, so the slot is tested by
    // the reader itself and not by a second version of its rules.
    DocumentedQuestion trial;
    trial.tokens = T;
    trial.unit_marks.assign(T.size(), false);
    trial.outcome = "SOLVED";
    trial.key = key;
    trial.bindings.push_back({name, FormBinding::Slot{s.conversion, s.token}});
    auto placed = read_documented_form(trial, C);
    if (!placed || placed->empty()) return false;
    auto got = trial_value_json(ctx, name, placed->front().second);
    const json::Value* expected = check_inputs.find(name);
    return got && expected && values_agree(*got, *expected, ctx.relation != nullptr);
}

// The input names a check changes against the form's own inputs.
WordSet changed_names(const json::Value& inputs, const json::Value& check_inputs, bool si_mode) {
    // A name that only one side has counts as changed too, which is why both objects are walked.
    WordSet names;
    for (const auto& [name, value] : inputs.members()) {
        const json::Value* other = check_inputs.find(name);
        if (!other || !values_agree(value, *other, si_mode)) names.insert(name);
    }
    for (const auto& [name, value] : check_inputs.members())
        if (!inputs.find(name)) names.insert(name);
    return names;
}

// Keeps the slots that the form's checks confirm and none refutes.
void confirm_slots(const FormContext& ctx, const std::vector<Token>& T, const std::string& key,
                   const json::Value& inputs, const json::Value& checks,
                   std::vector<std::pair<std::string, Slot>>& slots) {
    // One refutation outweighs any number of confirmations. A slot that no check speaks about is
    // not confirmed and is dropped, so an array without a usable check removes all slots.
    WordSet confirmed, refuted;
    // At most the first 32 checks are read, which bounds the work for one form.
    const std::size_t count = std::min<std::size_t>(checks.items().size(), 32);
    for (std::size_t c = 0; c < count; ++c) {
        const json::Value& check = checks.items()[c];
        const json::Value* q = text_member(check, "q");
        const json::Value* check_inputs = check.find("inputs");
        if (!q || !check_inputs || !check_inputs->is_object()) continue;
        const std::vector<Token> C = stripped_tokens(q->as_string());
        // Slots are token positions, so a check's question can be used only if it has as many
        // tokens as the form's.
        if (C.size() != T.size()) continue;
        std::optional<std::size_t> p;
        bool single = true;
        // Looks for the single token in which the two questions differ. With no difference, or
        // with two or more, a changed input could not be tied to one place, and the check is
        // skipped.
        for (std::size_t i = 0; i < T.size() && single; ++i) {
            if (T[i].text == C[i].text) continue;
            if (p) single = false;
            p = i;
        }
        if (!p || !single) continue;
        std::vector<const std::pair<std::string, Slot>*> here;
        for (const auto& s : slots)
            if (s.second.token == *p) here.push_back(&s);
        if (here.empty()) continue;
        const WordSet changed = changed_names(inputs, *check_inputs, ctx.relation != nullptr);
        // The slots at the changed token must account for all changed inputs. If a check changes
        // two inputs but only one slot sits there, the other change has no source in the question
        // and the slot is refuted. A list token can hold several slots, which then pass or fail
        // together.
        bool pass = here.size() == changed.size();
        for (const auto* s : here) pass = pass && trial_passes(ctx, T, key, *s, C, changed, *check_inputs);
        for (const auto* s : here) (pass ? confirmed : refuted).insert(s->first);
    }
    std::erase_if(slots, [&](const std::pair<std::string, Slot>& s) {
        return !confirmed.contains(std::string_view(s.first)) || refuted.contains(std::string_view(s.first));
    });
}

// An empty unit text means that the number was matched without a unit, so there are no unit tokens
// to mark.
bool has_unit(const SlotConversion& c) {
    if (const auto* n = std::get_if<SlotConversion::NumberWithUnit>(&c.kind)) return !n->unit.empty();
    if (const auto* s = std::get_if<SlotConversion::ScaledByUnit>(&c.kind)) return !s->unit.empty();
    return false;
}

}  // namespace

// Gives nothing when the form has no question text, or when a solved form lacks its key, its
// inputs object or a usable SI value. The steps depend on their order: strip the question, find
// candidates, drop the ambiguous ones, let the checks decide, then bind each input.
std::optional<DocumentedQuestion> documented_questions(const Model& model, const json::Value& form) {
    const json::Value* q = text_member(form, "q");
    if (!q) return std::nullopt;
    DocumentedQuestion doc;
    doc.tokens = stripped_tokens(q->as_string());
    doc.unit_marks.assign(doc.tokens.size(), false);
    if (const json::Value* o = text_member(form, "outcome")) doc.outcome = o->as_string();
    const json::Value* key = text_member(form, "key");
    // A form with another outcome is complete at this point: it needs only its tokens and outcome
    // to be matched, so its missing key or inputs are no reason to refuse it.
    if (doc.outcome != "SOLVED") return doc;
    const json::Value* inputs = form.find("inputs");
    if (!key || key->as_string().empty() || !inputs || !inputs->is_object()) return std::nullopt;
    doc.key = key->as_string();

    FormContext ctx{model};
    // Has to be settled before candidates are searched. If no relation has the key, the pointer
    // stays null and the inputs are read as plain JSON values.
    for (const RelationSpec& r : model.relations) {
        if (r.key == doc.key) {
            ctx.relation = &r;
            break;
        }
    }
    // A reference into `doc`. The slots hold indices into these tokens, so the list must not
    // change from here on.
    const std::vector<Token>& T = doc.tokens;
    std::vector<std::pair<std::string, Slot>> slots = unambiguous_slots(T, find_candidates(ctx, T, *inputs));
    // Without a "checks" array the unambiguous slots are kept unconfirmed.
    if (const json::Value* checks = form.find("checks"); checks && checks->is_array())
        confirm_slots(ctx, T, doc.key, *inputs, *checks, slots);

    // Each input gets exactly one binding, in the form's order: a slot that reads the typed
    // question, or the form's own value.
    for (const json::Member& input : inputs->members()) {
        const std::string& name = input.first;
        const json::Value& value = input.second;
        auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.first == name; });
        if (slot != slots.end()) {
            const Slot& s = slot->second;
            doc.bindings.push_back({name, FormBinding::Slot{s.conversion, s.token}});
            // Mark the unit's tokens, so that a typed question must write the
            // same unit there.
            if (has_unit(s.conversion))
                if (auto u = read_unit_after(T, s.token))
                    for (std::size_t k = 1; k <= u->count && s.token + k < T.size(); ++k)
                        doc.unit_marks[s.token + k] = true;
        } else if (ctx.relation) {
            // A relation's fixed value is bound as the bare SI number, not as the {"si": ...}
            // object. One input without a finite number refuses the whole form, as the relation
            // could not be run with it.
            const auto si = si_number(value);
            if (!si || !std::isfinite(*si)) return std::nullopt;
            doc.bindings.push_back({name, FormBinding::Fixed{double_json(*si)}});
        } else {
            doc.bindings.push_back({name, FormBinding::Fixed{value}});
        }
    }
    if (const json::Value* target = text_member(form, "target")) doc.target = target->as_string();
    return doc;
}

// The order of the tests matters: numbers, then two texts, then a text against an array, then two
// arrays, with exact JSON equality for what is left. `si_mode` applies only to the outer values;
// nested calls compare plainly.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode) {
    if (si_mode) {
        const auto x = si_number(a);
        const auto y = si_number(b);
        return x && y && close_numbers(*x, *y, 1e-6);
    }
    // A text read as a list, bracketed when it has no brackets of its own.
    auto text_list = [](const std::string& s) {
        // Tries the text as it stands first, so "[1, 2]" is not wrapped twice; "1, 2" is read on
        // the second try as "[1, 2]".
        auto l = read_value_list(s);
        return l ? l : read_value_list("[" + s + "]");
    };
    if (a.is_number() && b.is_number()) {
        const auto x = json_number_value(a);
        const auto y = json_number_value(b);
        // Looser than the 1e-9 used to find candidates, so a rounded value still agrees: 3.3333333
        // and 10/3 differ by about 3e-8, below the allowed 3.3e-6.
        return x && y && close_numbers(*x, *y, 1e-6);
    }
    if (a.is_string() && b.is_string()) {
        const auto la = text_list(a.as_string());
        const auto lb = text_list(b.as_string());
        // Two texts that both read as lists are compared by their elements, so spacing and
        // brackets do not matter. If either is no list, the tokens decide.
        if (la && lb) return values_agree(*la, *lb, false);
        const std::vector<Token> ta = tokenize_question(a.as_string());
        const std::vector<Token> tb = tokenize_question(b.as_string());
        if (ta.size() != tb.size()) return false;
        for (std::size_t k = 0; k < ta.size(); ++k) {
            if (ta[k].kind == TokenKind::number && tb[k].kind == TokenKind::number) {
                // Numbers inside a text are compared by value and the rest by spelling: "5 ms"
                // agrees with "5.0 ms" but not with "5 s", and 0.005 s is not recognized as 5 ms.
                if (!close_numbers(ta[k].value, tb[k].value, 1e-9)) return false;
            } else if (ta[k].text != tb[k].text) {
                return false;
            }
        }
        return true;
    }
    if ((a.is_string() && b.is_array()) || (a.is_array() && b.is_string())) {
        // Sorts the two by type, so the result does not depend on which side holds the text.
        const json::Value& text = a.is_string() ? a : b;
        const json::Value& array = a.is_string() ? b : a;
        const auto l = text_list(text.as_string());
        return l && values_agree(*l, array, false);
    }
    if (a.is_array() && b.is_array()) {
        // Lists agree element by element in order, so the same numbers in another order do not
        // agree.
        if (a.items().size() != b.items().size()) return false;
        for (std::size_t k = 0; k < a.items().size(); ++k)
            if (!values_agree(a.items()[k], b.items()[k], false)) return false;
        return true;
    }
    // Reached by booleans, nulls, objects and pairs of unlike types, such as a number against a
    // text, which get no tolerance.
    return json_equal(a, b);
}

}  // namespace kz

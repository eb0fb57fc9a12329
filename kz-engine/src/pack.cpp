// Loading a model pack. The loader is lenient: a missing or mistyped text,
// list, truth value or bound takes its default; only the structures the
// engine cannot do without fail the load.
#include "kz/pack.h"

#include <atomic>
#include <charconv>
#include <cmath>

#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

using json::Value;

// Gives nullptr for a value that is not an object, so the readers below can be pointed at any JSON
// value and simply find nothing. A member that is present but null still gives a pointer, which is
// why callers also test the type.
const Value* member(const Value& obj, std::string_view key) { return obj.is_object() ? obj.find(key) : nullptr; }

// A text field: the string under the key, else empty.
std::string text_field(const Value& obj, std::string_view key) {
    const Value* v = member(obj, key);
    return v && v->is_string() ? v->as_string() : std::string();
}

// A list-of-texts field: the string elements of the array under the key.
std::vector<std::string> text_list(const Value& obj, std::string_view key) {
    // Elements that are not strings are dropped and the later ones move up: ["1", 2, "3"] gives
    // two entries. Where position carries meaning, as in "dim", this shifts what follows.
    std::vector<std::string> out;
    const Value* v = member(obj, key);
    if (!v || !v->is_array()) return out;
    for (const Value& e : v->items())
        if (e.is_string()) out.push_back(e.as_string());
    return out;
}

bool true_field(const Value& obj, std::string_view key) {
    const Value* v = member(obj, key);
    // Only a JSON true counts; 1 or the string "true" reads as false.
    return v && v->is_bool() && v->as_bool();
}

// A JSON number text read as a float; nothing when it does not read.
std::optional<double> read_number_text(const std::string& text) { return parse_float_text(text); }

// "min"/"max": from a JSON number only; an integer text keeps its decimal
// text, any other text the repr of its float.
std::optional<Bound> read_bound(const Value& obj, std::string_view key) {
    const Value* v = member(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    const std::string& t = v->number_text();
    // 5 gives the float 5.0 with the text 5, while 2.50 gives 2.5 for both. A large integer can be
    // rounded in the float, but its text stays exact.
    if (auto i = parse_int_text(t)) return Bound{static_cast<double>(*i), int_to_text(*i)};
    auto f = read_number_text(t);
    // A bound that does not read as a finite float is treated as absent, so the input then has no
    // limit on that side.
    if (!f || !std::isfinite(*f)) return std::nullopt;
    return Bound{*f, float_repr(*f)};
}

// "min_length"/"max_length": an unsigned decimal integer (optional "+").
std::optional<std::uint64_t> read_count(const Value& obj, std::string_view key) {
    const Value* v = member(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    std::string_view t = v->number_text();
    // from_chars does not accept a '+', so it is removed first.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    // Refuses -1, 2.0 and 1e3 as a whole. Without this check from_chars would stop at the point
    // and read 2 from 2.0, leaving only the end test below to catch it.
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return n;
}

using LoadResult = Result<Done, std::string>;

Result<Formula, std::string> formula(const Value* v) {
    // Stands in for a missing member, so expr_from_json alone decides whether an absent formula is
    // an error. Being static, it can be bound by reference without a copy.
    static const Value null_value;
    return expr_from_json(v ? *v : null_value);
}

// "terms"/"bounded_terms"/"residual_*": must be arrays of formulas.
Result<std::vector<Formula>, std::string> formula_array(const Value& obj, std::string_view key) {
    const Value* v = member(obj, key);
    // Unlike text_list, a missing key is an error here, so a pack has to write the list out even
    // when it has no terms.
    if (!v || !v->is_array()) return std::string("expected a list");
    return read_formula_list(*v);
}

Result<Done, std::string> read_kinds(const Value& doc, Model& model) {
    const Value* kinds = member(doc, "kinds");
    if (!kinds || !kinds->is_object()) return std::string("no kinds");
    for (const auto& [name, spec] : kinds->members()) {
        KindSpec k;
        k.name = name;
        std::vector<std::string> dim = text_list(spec, "dim");
        // The position in "dim" selects the exponent. Entries past kDimCount are ignored, and a
        // shorter list leaves the remaining exponents as KindSpec sets them.
        for (std::size_t i = 0; i < dim.size() && i < kDimCount; ++i) {
            auto e = parse_exponent(dim[i]);
            if (!e) return "bad dimension of " + name;
            k.dim.exps[i] = *e;
        }
        k.unit = text_field(spec, "unit");
        k.difference = true_field(spec, "difference");
        // If a name comes up twice, the later entry replaces the earlier one.
        model.kinds.insert_or_assign(name, std::move(k));
    }
    return Done{};
}

// The value may be a number or a string holding one, and anything else, a missing value included,
// fails the load. A number that does not read becomes 0.0, whereas a string that does not read is
// an error.
Result<SymbolDefault, std::string> read_default(const Value& d, const std::string& relation_key) {
    SymbolDefault out;
    const Value* v = member(d, "value");
    if (v && v->is_number()) {
        out.value = read_number_text(v->number_text()).value_or(0.0);
    } else if (v && v->is_string()) {
        // Trimming comes before the empty test, so a string of spaces gets the message for empty
        // text and not the one for an invalid literal.
        std::string_view t = trim_unicode_space(v->as_string());
        if (t.empty()) return std::string("cannot parse float from empty string");
        auto f = parse_float_text(t);
        if (!f) return std::string("invalid float literal");
        out.value = *f;
    } else {
        return relation_key + ": bad default";
    }
    out.unit = text_field(d, "unit");
    // Assigned only when there is a text; otherwise the field keeps its initial state and is not
    // set to an empty string.
    if (const Value* a = member(d, "assumption"); a && a->is_string()) out.assumption = a->as_string();
    out.unless = text_list(d, "unless");
    return out;
}

// Fails without a "symbols" object, a "forms" object, or the two residual lists; plain texts and
// text lists fall back to empty. The first error ends the reading, and the partly filled
// RelationSpec is discarded.
Result<RelationSpec, std::string> read_relation(const Value& r) {
    RelationSpec rel;
    const std::string key = text_field(r, "key");
    const Value* symbols = member(r, "symbols");
    if (!symbols || !symbols->is_object()) return std::string("no symbols");
    // "order" decides both which symbols are kept and their sequence. A symbol defined under
    // "symbols" but not listed here is left out without an error, while a listed name with no
    // definition fails the load.
    for (const std::string& name : text_list(r, "order")) {
        const Value* s = symbols->find(name);
        if (!s) return "unknown symbol " + name + " in the order of " + key;
        RelationSymbol sym;
        sym.name = name;
        // A default that is not an object counts as no default, but once it is an object its value
        // must be valid.
        if (const Value* d = member(*s, "default"); d && d->is_object()) {
            KZ_TRY(sym.default_value, read_default(*d, key));
        }
        sym.role = text_field(*s, "role");
        // An absent, mistyped or empty role ends up here alike, since text_field gives an empty
        // text for all three. The sign below works the same way.
        if (sym.role.empty()) sym.role = "plain";
        sym.sign = text_field(*s, "sign");
        if (sym.sign.empty()) sym.sign = "any";
        sym.kind = text_field(*s, "kind");
        sym.desc = text_field(*s, "desc");
        rel.symbols.push_back(std::move(sym));
    }
    const Value* forms = member(r, "forms");
    if (!forms || !forms->is_object()) return std::string("no forms");
    for (const auto& [name, list] : forms->members()) {
        if (!list.is_array()) return std::string("bad form");
        std::vector<FormVariant> variants;
        for (const Value& f : list.items()) {
            FormVariant fv;
            // "alt" and "variants" may be missing or of another type and are then skipped, but a
            // malformed formula inside them still fails the load. "form", "terms" and
            // "bounded_terms" have no such exemption.
            if (const Value* alt = member(f, "alt"); alt && alt->is_object()) {
                KZ_TRY(fv.alt, expr_from_json(*alt));
            }
            if (const Value* vs = member(f, "variants"); vs && vs->is_array()) {
                KZ_TRY(fv.variants, read_formula_list(*vs));
            }
            KZ_TRY(fv.form, formula(member(f, "form")));
            KZ_TRY(fv.terms, formula_array(f, "terms"));
            KZ_TRY(fv.bounded_terms, formula_array(f, "bounded_terms"));
            variants.push_back(std::move(fv));
        }
        rel.forms.insert_or_assign(name, std::move(variants));
    }
    rel.key = key;
    rel.name = text_field(r, "name");
    rel.equation = text_field(r, "equation");
    rel.lhs = text_field(r, "lhs");
    rel.assumptions = text_list(r, "assumptions");
    rel.requires_ = text_list(r, "requires");
    rel.excludes = text_list(r, "excludes");
    rel.dimensions_consistent = true_field(r, "dimensions_consistent");
    KZ_TRY(rel.residual_terms, formula_array(r, "residual_terms"));
    KZ_TRY(rel.residual_bounded, formula_array(r, "residual_bounded"));
    rel.family = text_field(r, "family");
    rel.examples = text_list(r, "examples");
    return rel;
}

// No member is required at this level: a missing list leaves the matching vector empty. Formulas
// inside the lists are strict, so one bad condition or equation fails the whole load.
Result<ProcedureSpec, std::string> read_procedure(const Value& p) {
    ProcedureSpec proc;
    if (const Value* inputs = member(p, "inputs"); inputs && inputs->is_array()) {
        for (const Value& i : inputs->items()) {
            InputSpec in;
            in.symbol = text_field(i, "symbol");
            in.kind = text_field(i, "kind");
            in.meaning = text_field(i, "meaning");
            in.type = text_field(i, "type");
            const Value* req = member(i, "required");
            // The default is the reverse of true_field: an input is required unless the pack says
            // false outright, so a missing or mistyped flag leaves it required.
            in.required = !(req && req->is_bool() && !req->as_bool());
            in.choices = text_list(i, "choices");
            in.min = read_bound(i, "min");
            in.max = read_bound(i, "max");
            in.min_length = read_count(i, "min_length");
            in.max_length = read_count(i, "max_length");
            proc.inputs.push_back(std::move(in));
        }
    }
    if (const Value* outputs = member(p, "outputs"); outputs && outputs->is_array()) {
        for (const Value& o : outputs->items()) {
            OutputSpec out;
            // An absent or null expression means the output has none; any other value must parse
            // as a formula.
            if (const Value* e = member(o, "expr"); e && !e->is_null()) {
                KZ_TRY(out.expr, expr_from_json(*e));
            }
            out.symbol = text_field(o, "symbol");
            out.kind = text_field(o, "kind");
            out.meaning = text_field(o, "meaning");
            proc.outputs.push_back(std::move(out));
        }
    }
    if (const Value* conditions = member(p, "conditions"); conditions && conditions->is_array()) {
        for (const Value& c : conditions->items()) {
            std::string text = text_field(c, "text");
            // diff is read before the spec is built, so a failure returns without adding a
            // half-filled condition. The equations below follow the same pattern.
            KZ_TRY(Formula diff, formula(member(c, "diff")));
            proc.conditions.push_back(ConditionSpec{std::move(text), std::move(diff), text_field(c, "op")});
        }
    }
    if (const Value* equations = member(p, "equations"); equations && equations->is_array()) {
        for (const Value& e : equations->items()) {
            KZ_TRY(Formula lhs, formula(member(e, "lhs")));
            KZ_TRY(Formula rhs, formula(member(e, "rhs")));
            proc.equations.push_back(EquationSpec{std::move(lhs), std::move(rhs)});
        }
    }
    proc.key = text_field(p, "key");
    proc.name = text_field(p, "name");
    proc.method = text_field(p, "method");
    proc.primary = text_field(p, "primary");
    proc.assumptions = text_list(p, "assumptions");
    proc.structured_example = text_field(p, "structured_example");
    proc.native = true_field(p, "native");
    proc.topic = text_field(p, "topic");
    proc.keywords = text_list(p, "keywords");
    proc.templates = text_list(p, "templates");
    proc.questions = text_list(p, "questions");
    return proc;
}

}  // namespace

// Serials start at 1, so 0 is free to mean that none was given. Relaxed order is enough because
// callers on different threads only need distinct numbers; it does not make other data visible
// between threads.
std::uint64_t ModelSerial::next() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Builds the model in a local variable and returns it only when every step has passed, so a caller
// gets either a complete model or the first error, never a part of one.
Result<Model, std::string> load_pack(std::string_view text) {
    json::ParseResult parsed = json::parse(text);
    if (!parsed.ok()) {
        const json::ParseError& e = parsed.error();
        return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
    }
    const Value& doc = parsed.value();
    Model model;
    {
        // There is no value to keep from read_kinds, which fills the model directly, so only its
        // error is passed on.
        auto r = read_kinds(doc, model);
        if (!r.ok()) return std::move(r).error();
    }
    const Value* relations = member(doc, "relations");
    // "relations" must be an array, though it may be empty; "procedures" and "labels" below may be
    // missing altogether.
    if (!relations || !relations->is_array()) return std::string("no relations");
    for (const Value& r : relations->items()) {
        KZ_TRY(RelationSpec rel, read_relation(r));
        model.relations.push_back(std::move(rel));
    }
    if (const Value* procedures = member(doc, "procedures"); procedures && procedures->is_array()) {
        for (const Value& p : procedures->items()) {
            KZ_TRY(ProcedureSpec proc, read_procedure(p));
            model.procedures.push_back(std::move(proc));
        }
    }
    if (const Value* labels = member(doc, "labels"); labels && labels->is_object()) {
        for (const auto& [phrase, pair] : labels->members()) {
            // An entry that is not a pair is skipped without an error. In a pair, a half that is
            // not a string becomes an empty text, so the phrase itself is still kept.
            if (!pair.is_array() || pair.items().size() != 2) continue;
            auto text_of = [](const Value& v) { return v.is_string() ? v.as_string() : std::string(); };
            model.labels.insert_or_assign(phrase, std::make_pair(text_of(pair.items()[0]), text_of(pair.items()[1])));
        }
    }
    model.model = text_field(doc, "model");
    model.distribution = text_field(doc, "distribution");
    model.version = text_field(doc, "version");
    // Copied out of the document, since the parse result ends with this function. "terms" is kept
    // whatever its type, while "forms" has to be an array.
    if (const Value* terms = member(doc, "terms")) model.terms = *terms;
    if (const Value* forms = member(doc, "forms"); forms && forms->is_array()) model.forms = forms->items();
    return model;
}

// With duplicate keys the first one wins. The pointer refers into the given vector, so it must not
// be used after that vector is changed or destroyed.
const ProcedureSpec* find_procedure(const std::vector<ProcedureSpec>& procedures, std::string_view key) {
    for (const ProcedureSpec& p : procedures)
        if (p.key == key) return &p;
    return nullptr;
}

}  // namespace kz

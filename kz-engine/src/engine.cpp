// The capability runner and the answer record.
#include "kz/engine.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/coerce.h"
#include "kz/num.h"
#include "kz/py.h"
#include "kz/text.h"

namespace kz {

namespace {

// Serves as the "no value" number: the SI slot of a text input, a condition that did not evaluate,
// an output that does not read back. Ordered comparisons with it are false, which check_conditions
// relies on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes its text by value and edits that copy, so the kind name or tag in the model keeps its
// underscores. "flow_rate" comes out as "flow rate".
std::string with_blanks(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// The first output with the symbol wins. The pointer leads into proc.outputs, so it holds only
// while the procedure stays alive and that list is unchanged. Callers take null as "not declared"
// and go on with an empty unit.
const OutputSpec* find_output(const ProcedureSpec& proc, std::string_view symbol) {
    for (const OutputSpec& o : proc.outputs)
        if (o.symbol == symbol) return &o;
    return nullptr;
}

// Null has two meanings for the callers: read_inputs turns it into a refusal that lists the
// accepted inputs, while build_answer just leaves the unit empty.
const InputSpec* find_input(const ProcedureSpec& proc, std::string_view symbol) {
    for (const InputSpec& i : proc.inputs)
        if (i.symbol == symbol) return &i;
    return nullptr;
}

// A decimal floating-point number: optional sign, digits with at most one
// point (digits on at least one side), optional exponent; or inf, infinity,
// nan in any case after the optional sign. Rounds to nearest; beyond the
// float range gives an infinity.
std::optional<double> read_plain_decimal(std::string_view s) {
    // An empty text, such as the right side of "3/", has to leave here because s[0] is read below.
    if (s.empty()) return std::nullopt;
    // parse_float_text allows an underscore between two digits, so "1_000" would read as 1000.
    // Plain numbers refuse it.
    for (char c : s)
        if (c == '_') return std::nullopt;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // A doubled sign such as "+-3" or "--3" ends here instead of reaching the shared reader.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return std::nullopt;
    return parse_float_text(s);
}

// An ASCII letter other than e or E, or an alphabetic character from U+00AA up.
bool has_letter(std::string_view s) {
    // ICU's U8_NEXT works on signed 32-bit offsets and moves i past each character itself, so the
    // loop has no increment of its own.
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        // U8_NEXT gives a negative c for an ill-formed sequence. It is skipped, not counted as a
        // letter, and the number reader then decides about the text.
        if (c < 0) continue;
        if (c < 0x80) {
            // e and E pass so that an exponent such as "1e5" still reaches the number reader.
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E') return true;
        } else if (c >= 0xAA && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
            return true;
        }
    }
    return false;
}

// The plain number of a given value, or nothing when it is not a number.
std::optional<double> plain_number(const InputValue& v) {
    // An integer beyond 2^53 in size may be rounded here, since a double cannot hold each of them
    // exactly.
    if (const auto* i = v.as_int()) return static_cast<double>(*i);
    if (const auto* f = v.as_float()) return *f;
    if (const auto* j = v.as_json()) {
        // JSON true counts as 1 and false as 0; another JSON value, such as a list, is not a
        // number.
        if (j->is_bool()) return j->as_bool() ? 1.0 : 0.0;
        return std::nullopt;
    }
    // Integer, float and JSON have returned by now, so the value is taken to be text and as_text()
    // is dereferenced without a test.
    const std::string rest = remove_white_space(*v.as_text());
    // A fraction splits at its first slash: "3/4" gives 0.75. In "1/2/3" the right side is "2/3",
    // which does not read as a decimal, so the whole text gives nothing. A zero denominator also
    // gives nothing instead of an infinity.
    if (std::size_t slash = rest.find('/'); slash != std::string::npos) {
        auto left = read_plain_decimal(std::string_view(rest).substr(0, slash));
        auto right = read_plain_decimal(std::string_view(rest).substr(slash + 1));
        if (!left || !right || *right == 0.0) return std::nullopt;
        return *left / *right;
    }
    // "inf" and "nan" contain letters other than e, so they stop here although read_plain_decimal
    // alone would read them.
    if (rest.empty() || has_letter(rest)) return std::nullopt;
    return read_plain_decimal(rest);
}

}  // namespace

// ---- Answer constructors -------------------------------------------------------

Answer refusal_answer(std::string outcome, std::string message) {
    // Sets just the outcome and the message; the other fields keep their defaults. Callers that
    // know more, such as procedure_refusal, add the SI list and the target afterwards.
    Answer a;
    a.outcome = std::move(outcome);
    a.message = std::move(message);
    return a;
}

// For failures that the given values do not explain, such as a native procedure without a
// dispatcher or an output without a formula. The fixed message carries no detail of the cause.
Answer internal_error_answer() { return refusal_answer("INTERNAL_ERROR", kInternalErrorMessage); }

// Puts the procedure's name in front and a full stop behind, so `detail` must come without one.
// The SI list goes into the answer to show how the inputs were read, which is why run_procedure
// fills run.si before the checks that refuse through here.
Answer procedure_refusal(const ProcedureSpec& proc, std::vector<std::pair<std::string, double>> si,
                         std::string_view detail) {
    Answer a = refusal_answer("INVALID_INPUT", proc.name + ": " + std::string(detail) + ".");
    a.si = std::move(si);
    a.solved_for = proc.primary;
    return a;
}

// Shows the value as it was given and builds the example from the kind's own unit: a kind with the
// unit "m/s" ends in "(e.g. '3 m/s').".
Answer unreadable_quantity_answer(std::string_view name, const InputValue& value, const KindSpec& kind) {
    return refusal_answer("INVALID_INPUT", "cannot read " + std::string(name) + "=" + input_value_repr(value) +
                                               ": give a number and a unit of " + with_blanks(kind.name) +
                                               " (e.g. '3 " + kind.unit + "').");
}

// An empty text is a normal result here: the kind "number" has no unit, and a kind the model does
// not declare has none to show.
std::string kind_unit_text(const Model& model, std::string_view kind) {
    if (kind == "number") return "";
    auto it = model.kinds.find(std::string(kind));
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

// Takes the entries by value so that names and values can be moved out of them. An entry that
// matches no declared output is kept, with an empty unit.
std::vector<NamedValue> named_outcome_values(std::vector<OutputEntry> entries, const ProcedureSpec& proc,
                                             const Model& model) {
    std::vector<NamedValue> out;
    out.reserve(entries.size());
    for (OutputEntry& e : entries) {
        // The lookup must come before the moves below, which empty e.name.
        const OutputSpec* spec = find_output(proc, e.name);
        std::string unit = spec ? kind_unit_text(model, spec->kind) : std::string();
        out.push_back(NamedValue{std::move(e.name), std::move(e.value), std::move(unit)});
    }
    return out;
}

// Common end of native and formula runs: it picks the primary value, accepts or withholds the
// results by the residual, and lists the inputs. Numeric inputs come first, in the order given,
// then the text inputs.
Answer build_answer(const ProcedureSpec& proc, std::vector<NamedValue> values, double residual, RunRecord run,
                    const Model& model) {
    Answer a;
    const OutputSpec* primary = find_output(proc, proc.primary);
    const std::string primary_kind = primary ? primary->kind : std::string();
    std::optional<double> candidate;
    for (const NamedValue& v : values) {
        if (v.name != proc.primary) continue;
        if (v.value.is_number()) {
            // The number is read back from its JSON text, so a.value agrees with the digits
            // written in a.values. A text that reads as an infinity leaves the candidate empty.
            auto f = parse_float_text(v.value.number_text());
            if (f && std::isfinite(*f)) candidate = *f;
        } else {
            // A primary value that is not a JSON number can still stand for an infinity;
            // infinity_value decides that, and its result becomes the candidate.
            candidate = json::infinity_value(v.value);
        }
        break;
    }
    // The gate for both kinds of procedure. A residual of 3e-10 passes; 2e-9 gives INTERNAL_ERROR
    // with neither value nor values. A NaN residual fails the comparison and is withheld too.
    if (residual <= 1e-9) {
        a.outcome = "SOLVED";
        a.value = candidate;
        a.values = std::move(values);
    } else {
        a.outcome = "INTERNAL_ERROR";
        a.message = kCheckFailedMessage;
    }
    a.unit = kind_unit_text(model, primary_kind);
    a.solved_for = proc.primary;
    a.target = proc.primary;
    // Moves just the list out of `run`; si_order, si_map and text_map are still read below.
    a.si = std::move(run.si);
    a.phrase = proc.outputs.empty() ? std::string() : proc.outputs.front().meaning;
    a.name = proc.name;
    a.equation = proc.method;
    a.assumptions = proc.assumptions;
    // at() depends on si_order and si_map having been filled together, as read_inputs does: a name
    // in the order without a value would throw.
    for (const std::string& name : run.si_order) {
        const InputSpec* in = find_input(proc, name);
        a.inputs.push_back(
            AnswerInput{name, in ? kind_unit_text(model, in->kind) : std::string(), run.si_map.at(name), {}});
    }
    // Text inputs follow the order of declaration, because text_map keeps no order of its own.
    std::vector<std::string> text_names;
    for (const InputSpec& in : proc.inputs)
        if (run.text_map.count(in.symbol)) text_names.push_back(in.symbol);
    std::vector<std::string> others;
    for (const auto& [name, text] : run.text_map)
        if (std::find(text_names.begin(), text_names.end(), name) == text_names.end()) others.push_back(name);
    // Sorted so that the answer does not depend on the map's iteration order. read_inputs admits
    // declared names alone, so `others` is empty for a run that it filled.
    std::sort(others.begin(), others.end());
    text_names.insert(text_names.end(), others.begin(), others.end());
    // A text input has no SI value, so its number is NaN and its text carries the content.
    for (const std::string& name : text_names) a.inputs.push_back(AnswerInput{name, {}, kNaN, run.text_map.at(name)});
    return a;
}

// ---- The runner ------------------------------------------------------------------

Answer run_capability(const Model& model, std::string_view key, const std::vector<GivenPair>& given,
                      const std::optional<std::string>& target) {
    // Procedures are looked up before relations, so a key present in both runs the procedure.
    // `target` matters to relations alone; a procedure's target is its declared primary output.
    if (find_procedure(model.procedures, key)) return run_procedure(model, key, given);
    for (const RelationSpec& r : model.relations)
        if (r.key == key) return run_relation(model, r, key, given, target);
    return refusal_answer("INVALID_INPUT", "unknown capability '" + std::string(key) + "'");
}

// ---- The phases of a procedure run ------------------------------------------------
// Each phase either lets the run go on or ends it with its answer.

namespace {

// A phase that gives nothing, or the answer that ends the run.
using Phase = Result<Done, Answer>;

// A given quantity of a kind: the number and unit text as given (the kind's
// SI unit when none was named) and its SI value.
struct GivenQuantity {
    double number = 0.0;
    std::string unit;
    double si = 0.0;
};

// Reads a number with a unit of the kind; the unit must have the kind's
// dimension. A unit offset (degrees Celsius) applies unless the kind
// measures an interval.
Result<GivenQuantity, Answer> read_quantity(const KindSpec& kind, const std::string& name, const InputValue& value) {
    // A missing unit falls back to the kind's own. Two failures share one sentence: a value that
    // does not split into number and unit, and a unit text that does not parse. A unit that parses
    // but has the wrong dimension gets its own message below.
    auto quantity = check_given_unit(value, kind.unit);
    if (!quantity) return unreadable_quantity_answer(name, value, kind);
    // The names refer into `quantity`, which lets the unit text be moved into the result at the
    // end.
    auto& [number, unit_text] = *quantity;
    auto unit = parse_unit(unit_text);
    if (!unit.ok()) return unreadable_quantity_answer(name, value, kind);
    if (!(unit.value().dim == kind.dim))
        return refusal_answer("INVALID_INPUT", name + " is a " + with_blanks(kind.name) + ": its unit must be like " +
                                                   kind.unit + ", not '" + unit_text + "'.");
    // With a factor of 1 and an offset of 273.15, a given 20 becomes 293.15. For a kind marked as
    // a difference the offset is dropped and it stays 20, since a rise of 20 degrees is the same
    // rise on both scales.
    const double si = number * unit.value().factor + (kind.difference ? 0.0 : unit.value().offset);
    return GivenQuantity{number, std::move(unit_text), si};
}

// The SI value of a given numeric input: a plain number for the kind
// "number" and for undeclared kinds, else a number with a unit of the kind.
Result<double, Answer> read_numeric_input(const Model& model, const InputSpec& input, const std::string& name,
                                          const InputValue& value) {
    // The end() test below covers undeclared kinds, so the dereference of kind_it after the block
    // always has an entry.
    auto kind_it = model.kinds.find(input.kind);
    if (input.kind == "number" || kind_it == model.kinds.end()) {
        auto x = plain_number(value);
        if (!x) return refusal_answer("INVALID_INPUT", name + "=" + input_value_repr(value) + " is not a number.");
        return *x;
    }
    KZ_TRY(GivenQuantity q, read_quantity(kind_it->second, name, value));
    return q.si;
}

// Reads every given value in order: numeric inputs into their SI values (in
// `run` and as Number arguments), every other input through coercion.
Phase read_inputs(const Model& model, const ProcedureSpec& proc, const std::vector<GivenPair>& given, RunRecord& run,
                  CoercedInputs& arguments) {
    // Fills three things in step: run.si_map with run.si_order for numbers, run.text_map for
    // texts, and `arguments` for both. The first value that cannot be read ends the run.
    for (const auto& [name, value] : given) {
        const InputSpec* input = find_input(proc, name);
        if (!input) {
            std::vector<std::string> takes;
            for (const InputSpec& in : proc.inputs) takes.push_back(in.symbol + " (" + in.meaning + ")");
            return refusal_answer("INVALID_INPUT", "'" + name + "' is not an input of " + proc.key +
                                                       ". It takes: " + join_text(takes, ", ") + ".");
        }
        // An input declared without a type counts as numeric.
        const bool numeric = input->type.empty() || input->type == "number";
        // Formula procedures are evaluated from run.si_map alone, so a vector, matrix or similar
        // input could not reach their formulas. Such types are accepted for native procedures,
        // which receive `arguments`; a choice is accepted for both.
        if (!numeric && input->type != "choice" && !proc.native)
            return refusal_answer("INVALID_INPUT",
                                  name + ": a " + input->type + " input is not supported by this build.");
        if (numeric) {
            KZ_TRY(const double si_value, read_numeric_input(model, *input, name, value));
            // A name given twice keeps its first place in the order while the later value replaces
            // the earlier one. Without this test the name would stand twice in the SI list and in
            // the answer's inputs.
            if (!run.si_map.count(name)) run.si_order.push_back(name);
            run.si_map[name] = si_value;
            arguments[name] = CoercedValue{CoercedValue::Number{si_value}};
            continue;
        }
        auto coerced = coerce_input(*input, value);
        if (!coerced.ok()) {
            // Coercion either explains its refusal, to which the full stop is added here, or
            // reports a wrong shape, for which the general sentence is written.
            const CoerceError& e = coerced.error();
            if (e.message) return refusal_answer("INVALID_INPUT", *e.message + ".");
            return refusal_answer("INVALID_INPUT",
                                  name + ": expected a " + input->type + ", got " + input_value_repr(value) + ".");
        }
        // Texts are also recorded for the answer's input list; other coerced values go to
        // `arguments` alone. This must precede the move on the next line, because t points into
        // `coerced`.
        if (const auto* t = std::get_if<CoercedValue::Text>(&coerced.value().value)) run.text_map[name] = t->v;
        arguments[name] = std::move(coerced).value();
    }
    return Done{};
}

// NEEDS_INPUT for the required inputs that were not given.
Phase check_required_inputs(const ProcedureSpec& proc, const CoercedInputs& arguments) {
    // Both numeric and coerced inputs stand in `arguments`, so one lookup covers them. The two
    // lists grow together, so names and meanings appear in the same order in the message, and one
    // answer reports everything that is missing.
    std::vector<std::string> missing, meanings;
    for (const InputSpec& in : proc.inputs) {
        if (in.required && !arguments.count(in.symbol)) {
            missing.push_back(in.symbol);
            meanings.push_back(in.meaning);
        }
    }
    if (missing.empty()) return Done{};
    return refusal_answer("NEEDS_INPUT", proc.key + " needs " + join_text(missing, ", ") + " (" +
                                             join_text(meanings, "; ") + "). Example: " + proc.structured_example +
                                             ".");
}

// Refuses a fractional value of an input of the kind "integer".
Phase check_whole_inputs(const ProcedureSpec& proc, const RunRecord& run) {
    for (const InputSpec& in : proc.inputs) {
        if (in.kind != "integer") continue;
        // An optional input that was not given has no entry and is passed over.
        auto it = run.si_map.find(in.symbol);
        if (it == run.si_map.end()) continue;
        const double x = it->second;
        // 3.5 truncates to 3 and is refused. Writing the test as a negated equality makes it
        // refuse NaN as well, because NaN equals nothing.
        if (!(x == std::trunc(x))) return procedure_refusal(proc, run.si, in.symbol + " must be a whole number");
    }
    return Done{};
}

// Refuses the inputs when one of the procedure's conditions does not hold
// (a condition whose value is not real does not hold).
Phase check_conditions(const ProcedureSpec& proc, const RunRecord& run) {
    for (const ConditionSpec& c : proc.conditions) {
        // Starts as NaN so that a condition that fails to evaluate, or has a real imaginary part,
        // falls through as not holding.
        double v = kNaN;
        auto r = eval_node(c.diff, run.si_map);
        if (r.ok()) {
            const auto z = r.value();
            // The imaginary part may be rounding noise, judged against the real part but at least
            // against 1: a real part of 5 allows 5e-12, one of 0.001 allows 1e-12.
            if (std::fabs(z.im) <= std::max(std::fabs(z.re), 1.0) * 1e-12) v = z.re;
        }
        bool holds = false;
        // c.diff is compared with zero, so "a > b" is stored as a difference such as a - b. For
        // "!=" a difference of 5e-13 still counts as equal and the condition fails; testing the
        // size also keeps NaN from passing, which a plain v != 0 would let through. An operator
        // not listed here leaves `holds` false.
        if (c.op == ">")
            holds = v > 0;
        else if (c.op == "<")
            holds = v < 0;
        else if (c.op == ">=")
            holds = v >= 0;
        else if (c.op == "<=")
            holds = v <= 0;
        else if (c.op == "!=")
            holds = std::fabs(v) > 1e-12;
        if (!holds)
            return procedure_refusal(proc, run.si, "the condition " + c.text + " does not hold for these inputs");
    }
    return Done{};
}

// The answer of a native procedure: the model's dispatcher computes it.
Answer native_answer(const Model& model, const ProcedureSpec& proc, const CoercedInputs& arguments, RunRecord run) {
    if (!model.native_solve) return internal_error_answer();
    // The dispatcher reports one of three kinds. Refused carries a sentence for the user, to which
    // procedure_refusal adds the full stop; Failed hides its cause behind the fixed message;
    // Solved brings values and a residual.
    ProcedureOutcome outcome = model.native_solve(proc.key, arguments);
    switch (outcome.kind) {
    case ProcedureOutcome::Kind::Refused: return procedure_refusal(proc, run.si, outcome.message);
    case ProcedureOutcome::Kind::Failed: return internal_error_answer();
    case ProcedureOutcome::Kind::Solved: {
        auto values = named_outcome_values(std::move(outcome.values), proc, model);
        // The residual comes from the native code itself, not from the procedure's equations, but
        // it meets the same limit in build_answer as a formula's.
        return build_answer(proc, std::move(values), outcome.residual, std::move(run), model);
    }
    }
    // Reached when the kind matches none of the cases above.
    return internal_error_answer();
}

// The outputs of a formula procedure from their formulas; `all` gains each
// output's value as it reads back from its JSON text (NaN when it does not).
Result<std::vector<NamedValue>, Answer> formula_outputs(const Model& model, const ProcedureSpec& proc,
                                                        const RunRecord& run, SymbolValues& all) {
    // Each formula sees the given inputs and no other outputs, so the order of the outputs does
    // not change their values. The first output that fails ends the run, and earlier ones are
    // dropped.
    std::vector<NamedValue> values;
    for (const OutputSpec& out : proc.outputs) {
        if (!out.expr) return internal_error_answer();
        auto r = eval_node(*out.expr, run.si_map);
        if (!r.ok() || !std::isfinite(r.value().re) || !std::isfinite(r.value().im)) return internal_error_answer();
        const double re = r.value().re;
        const double im = r.value().im;
        // The same tolerance as for conditions. With a real part of 2 the limit is 2e-12, so an
        // imaginary part of 1e-6 means that no real value exists.
        if (std::fabs(im) > std::max(std::fabs(re), 1.0) * 1e-12)
            return procedure_refusal(proc, run.si, out.symbol + " has no real value for these inputs");
        // A zero or subnormal result may be a true zero or a value that underflowed. The decimal
        // magnitude, worked out separately, tells them apart: a magnitude of -320.4 is refused as
        // "about 1e-321", while a result without a finite magnitude goes on as it is.
        if (re == 0.0 || std::fpclassify(re) == FP_SUBNORMAL) {
            auto m = log10_magnitude(*out.expr, run.si_map);
            if (m && std::isfinite(*m) && *m < -307.0) {
                return procedure_refusal(
                    proc, run.si,
                    "with these inputs, " + out.symbol + " comes out at about 1e" +
                        int_to_text(static_cast<std::int64_t>(std::floor(*m))) +
                        ", smaller than the smallest number this program can represent (about 1e-308): it is "
                        "effectively zero");
            }
        }
        // Adding 0.0 turns a negative zero into a positive one, so "-0.0" does not show up in the
        // answer.
        PyValue number = PyValue::from_float(re + 0.0);
        json::Value j = value_to_json(number);
        // The equations are checked with the value a reader of the answer gets, not with the
        // unrounded one. This has to happen before j is moved into `values`.
        auto back = j.is_number() ? parse_float_text(j.number_text()) : std::nullopt;
        all[out.symbol] = back && std::isfinite(*back) ? *back : kNaN;
        values.push_back(NamedValue{out.symbol, std::move(j), kind_unit_text(model, out.kind)});
    }
    return values;
}

// The largest relative residual of the procedure's equations at the inputs
// and outputs `all`; infinite when an equation cannot be evaluated.
double equation_residual(const ProcedureSpec& proc, const SymbolValues& all) {
    // A procedure without equations keeps this 0 and so passes the check in build_answer.
    double residual = 0.0;
    for (const EquationSpec& eq : proc.equations) {
        auto l = eval_node(eq.lhs, all);
        auto r = eval_node(eq.rhs, all);
        if (!l.ok() || !r.ok()) {
            // No later term can exceed infinity, so one equation that cannot be evaluated is
            // enough to withhold the result.
            residual = std::numeric_limits<double>::infinity();
            continue;
        }
        const double diff = std::hypot(l.value().re - r.value().re, l.value().im - r.value().im);
        // Sides of 1000 and 1000.001 differ by 0.001 on a scale of about 2000, a residual near
        // 5e-7, which is too large for build_answer. Where both sides are small, the floor of 1
        // makes the comparison absolute, so that tiny values are not judged by their relative
        // noise.
        const double scale = std::hypot(l.value().re, l.value().im) + std::hypot(r.value().re, r.value().im);
        const double term = diff / std::max(scale, 1.0);
        if (term > residual) residual = term;
    }
    return residual;
}

// The answer of a formula procedure: its outputs, checked by its equations.
Answer formula_answer(const Model& model, const ProcedureSpec& proc, RunRecord run) {
    // A copy of the inputs that formula_outputs extends with the outputs. The equations need both,
    // while run.si_map must keep the inputs alone because the formulas read it. The residual can
    // be taken only after the outputs are in.
    SymbolValues all = run.si_map;
    KZ_TRY(std::vector<NamedValue> values, formula_outputs(model, proc, run, all));
    const double residual = equation_residual(proc, all);
    return build_answer(proc, std::move(values), residual, std::move(run), model);
}

}  // namespace

Answer run_procedure(const Model& model, std::string_view key, const std::vector<GivenPair>& given) {
    // Looked up again although run_capability has already done so, so that a direct call with an
    // unknown key also ends in a refusal.
    const ProcedureSpec* found = find_procedure(model.procedures, key);
    if (!found) return refusal_answer("INVALID_INPUT", "unknown capability '" + std::string(key) + "'");
    const ProcedureSpec& proc = *found;

    RunRecord run;
    CoercedInputs arguments;
    // The phases depend on their order: the required inputs can be judged only once all given
    // values are read, and the whole-number and condition checks work on the SI values stored
    // here.
    KZ_CHECK(read_inputs(model, proc, given, run, arguments));
    KZ_CHECK(check_required_inputs(proc, arguments));
    // Must come before the two checks below, whose refusals copy run.si. The NEEDS_INPUT answer
    // above is given without the list.
    for (const std::string& name : run.si_order) run.si.emplace_back(name, run.si_map[name]);
    KZ_CHECK(check_whole_inputs(proc, run));
    KZ_CHECK(check_conditions(proc, run));
    // Native code gets the coerced arguments, while formulas work from the SI values in `run`. In
    // both cases `run` is given away and must not be used afterwards.
    if (proc.native) return native_answer(model, proc, arguments, std::move(run));
    return formula_answer(model, proc, std::move(run));
}

// ---- The relation path ----------------------------------------------------------

namespace {

// The pointer leads into relation.symbols. run_relation dereferences it without a test for names
// that find_quantity returned, so those must be names of symbols in this list.
const RelationSymbol* find_symbol(const RelationSpec& relation, std::string_view name) {
    for (const RelationSymbol& s : relation.symbols)
        if (s.name == name) return &s;
    return nullptr;
}

const KindSpec* find_kind(const Model& model, const std::string& kind) {
    auto it = model.kinds.find(kind);
    return it == model.kinds.end() ? nullptr : &it->second;
}

// The SI unit text of a relation symbol's kind; empty when the model has no
// such kind.
std::string relation_unit(const Model& model, const RelationSymbol& s) {
    const KindSpec* kind = find_kind(model, s.kind);
    return kind ? kind->unit : std::string();
}

// How a message names a quantity in words: its description, else its kind.
std::string symbol_phrase(const RelationSymbol& s) { return s.desc.empty() ? with_blanks(s.kind) : s.desc; }

// " unit" after a value, nothing for a dimensionless or unknown kind.
std::string unit_suffix(const Model& model, const RelationSymbol& s) {
    std::string unit = relation_unit(model, s);
    return unit.empty() || unit == "1" ? std::string() : " " + unit;
}

std::string value_with_unit(const Model& model, double x, const RelationSymbol& s) {
    return number_text(4, x) + unit_suffix(model, s);
}

// Every quantity of the relation as "v (velocity, m/s)", with "/role" after
// the kind for a quantity with a role.
std::string quantity_list(const Model& model, const RelationSpec& relation) {
    std::vector<std::string> parts;
    for (const RelationSymbol& s : relation.symbols) {
        std::string role = s.role == "plain" ? std::string() : "/" + s.role;
        parts.push_back(s.name + " (" + with_blanks(s.kind) + role + ", " + relation_unit(model, s) + ")");
    }
    return join_text(parts, ", ");
}

// The floor of a decimal magnitude as a whole number, as "1e{}" shows it.
std::string magnitude_exponent(double m) { return plain_decimal(std::floor(m)); }

// Separates bad input from input that is fine but whose result is beyond double precision or
// range. The kinds not named, such as a wrong sign or no real value, fall to INVALID_INPUT.
std::string_view failure_outcome(RelationFailure::Kind kind) {
    switch (kind) {
    case RelationFailure::Kind::Ambiguous: return "AMBIGUOUS";
    case RelationFailure::Kind::OutOfRange:
    case RelationFailure::Kind::Unreliable: return "OUT_OF_SCOPE";
    default: return "INVALID_INPUT";
    }
}

// The refusal of a solve that failed, with the si list and the target.
Answer relation_refusal(const Model& model, const RelationSpec& relation, const RelationFailure& failure,
                        const RunRecord& run, const std::string& target) {
    // No full stop is added here, unlike in procedure_refusal, because the sentences of
    // check_result already end with one.
    Answer a = refusal_answer(std::string(failure_outcome(failure.kind)),
                              relation.name + ": " + check_result(relation.symbols, model, failure, run.text_map));
    a.si = run.si;
    a.solved_for = target;
    return a;
}

// The refusal of a value that nearly equal quantities emptied of digits.
Answer cancellation_refusal(const Model& model, const RelationSpec& relation, const RelationSymbol& target, double x,
                            double rel, const RunRecord& run) {
    // `rel` is a relative error bound, so its negative logarithm estimates the digits that remain:
    // 3e-4 gives 3.52 and so 3 digits, 0.05 gives 1.30 and so 1.
    const double lost = -std::log10(rel);
    // A bound above 1 gives a negative count, and an infinite one gives minus infinity, which must
    // not be cast to int. Both become 0 digits.
    const int digits = lost >= 0.0 ? static_cast<int>(std::floor(lost)) : 0;
    const char* advice =
        " Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
    const std::string phrase = symbol_phrase(target);
    std::string message;
    // From two digits on, the value is shown rounded to what is certain; with fewer, no number is
    // printed.
    if (digits >= 2) {
        message = relation.name + ": with these inputs only about " + int_to_text(digits) + " significant digits of " +
                  phrase + " (" + target.name +
                  ") are certain (nearly equal quantities cancel in the formula): " + phrase + " \u2248 " +
                  number_text(digits, x) + unit_suffix(model, target) + "." + advice;
    } else {
        message = relation.name + ": with these inputs " + phrase + " (" + target.name +
                  ") cannot be computed reliably: nearly equal quantities cancel in the formula." + advice;
    }
    Answer a = refusal_answer("OUT_OF_SCOPE", std::move(message));
    a.si = run.si;
    a.solved_for = target.name;
    return a;
}

// The answer of a finished solve: solved, or a withheld value when the
// relation is not known to be dimensionally consistent or x fails its check.
Answer relation_answer(const Model& model, const RelationSpec& relation, const RelationSymbol& target,
                       std::optional<double> x, std::vector<std::string> assumptions, RunRecord run) {
    // The tags a relation requires are not tested against the inputs; they are passed on to the
    // user as one more assumption.
    if (!relation.requires_.empty()) {
        std::vector<std::string> tags;
        for (const std::string& tag : relation.requires_) tags.push_back(with_blanks(tag));
        assumptions.push_back("the situation is: " + join_text(tags, ", "));
    }
    Answer a;
    a.value = x;
    a.outcome = x ? "SOLVED" : "INTERNAL_ERROR";
    a.phrase = symbol_phrase(target);
    a.assumptions = std::move(assumptions);
    a.name = relation.name;
    a.equation = relation.equation;
    // Quantities filled from defaults are in si_order too, so they are listed with their "default:
    // " text beside those that were given.
    for (const std::string& name : run.si_order) {
        const RelationSymbol* s = find_symbol(relation, name);
        auto text = run.text_map.find(name);
        a.inputs.push_back(AnswerInput{name, s ? relation_unit(model, *s) : std::string(), run.si_map.at(name),
                                       text == run.text_map.end() ? std::string() : text->second});
    }
    a.si = std::move(run.si);
    a.unit = relation_unit(model, target);
    a.solved_for = target.name;
    a.target = target.name;
    return a;
}

}  // namespace

std::string check_result(const std::vector<RelationSymbol>& symbols, const Model& model, const RelationFailure& failure,
                         const std::unordered_map<std::string, std::string>& texts) {
    // Stands in when no symbol bears the failure's name, so that a sentence can still be built. It
    // is declared outside the loop because `found` may keep pointing to it.
    RelationSymbol unnamed;
    unnamed.name = failure.name;
    const RelationSymbol* found = &unnamed;
    for (const RelationSymbol& s : symbols) {
        if (s.name == failure.name) {
            found = &s;
            break;
        }
    }
    const RelationSymbol& s = *found;
    const std::string who = symbol_phrase(s) + " (" + failure.name + ")";
    const char* requirement = s.sign == "nonnegative" ? "zero or more"
                              : s.sign == "positive"  ? "greater than zero"
                                                      : "valid";
    const std::string cannot_hold = "These inputs cannot all hold at once: check each value and its unit.";
    using Kind = RelationFailure::Kind;
    switch (failure.kind) {
    // Prefers the recorded text over the SI value, so that a speed given as -5 km/h is shown in
    // that unit and not as about -1.389 m/s.
    case Kind::InputSignViolation: {
        auto text = texts.find(failure.name);
        return who + " must be " + requirement + ", but it was given as " +
               (text != texts.end() ? text->second : value_with_unit(model, failure.value, s)) + ". Check this input.";
    }
    case Kind::NoAdmissibleValue:
        // The test for an empty list is needed because front() on an empty vector is undefined.
        return "with these inputs, " + who + " would come out as " +
               value_with_unit(model, failure.values.empty() ? 0.0 : failure.values.front(), s) +
               ", which is impossible: it must be " + requirement + ". " + cannot_hold;
    case Kind::NoRealValue:
        return "with these inputs, no real value of " + who +
               " satisfies the formula (it would need, for example, the square root or logarithm of a negative "
               "number, or a division by zero). " +
               cannot_hold;
    case Kind::Ambiguous: {
        std::vector<std::string> values;
        for (double v : failure.values) values.push_back(value_with_unit(model, v, s));
        return "these inputs allow " + int_to_text(static_cast<std::int64_t>(failure.values.size())) + " values of " +
               who + ": " + join_text(values, ", ") +
               ". The formula alone cannot choose between them; use a capability or a condition that tells them "
               "apart.";
    }
    case Kind::OutOfRange:
        // The magnitude is a decimal exponent, and its sign tells the two ends of the range apart:
        // -320.4 is shown as 1e-321 and called too small, 310.7 as 1e310 and called too large.
        if (failure.magnitude < 0.0)
            return "with these inputs, " + who + " comes out at about 1e" + magnitude_exponent(failure.magnitude) +
                   unit_suffix(model, s) +
                   ", smaller than the smallest number this program can represent (about 1e-308): it is "
                   "effectively zero.";
        return "with these inputs, " + who + " comes out at about 1e" + magnitude_exponent(failure.magnitude) +
               unit_suffix(model, s) + ", larger than the largest number this program can represent (about 1e308).";
    case Kind::Unreliable:
        return "with these inputs " + who +
               " cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the "
               "result survives in double precision. Check each value and its unit.";
    case Kind::ImpossibleSign:
        // The failure holds a sign and a decimal magnitude in place of a value, so the minus is
        // written separately: a sign of -1 with a magnitude of 5.3 reads "-1e5".
        return "with these inputs, " + who + " would come out at about " + (failure.sign < 0.0 ? "-" : "") + "1e" +
               magnitude_exponent(failure.magnitude) + unit_suffix(model, s) + ", which is impossible: it must be " +
               requirement + ". " + cannot_hold;
    }
    return std::string();
}

// Reads the given values, settles the target, fills in defaults, and solves only when exactly the
// target is left unknown. The result is then put back into the relation before it is released.
// From the solve on, refusals carry the SI list.
Answer run_relation(const Model& model, const RelationSpec& relation, std::string_view key,
                    const std::vector<GivenPair>& given, const std::optional<std::string>& target) {
    const std::string key_text(key);
    RunRecord run;

    // The given values in SI units, each under its symbol's name.
    for (const auto& [name, value] : given) {
        // From here on the symbol's own name is the key, not the name the caller used. Two given
        // names that resolve to one quantity therefore share an entry, and the later value wins.
        auto q = find_quantity(relation.symbols, model.labels, name);
        if (!q)
            return refusal_answer("INVALID_INPUT", "'" + name + "' is not an input of " + key_text +
                                                       ". It takes: " + quantity_list(model, relation) + ".");
        const RelationSymbol& symbol = *find_symbol(relation, *q);
        const KindSpec* kind = find_kind(model, symbol.kind);
        // A kind the model does not declare has no unit to read a value in.
        if (!kind) return unreadable_quantity_answer(name, value, KindSpec{symbol.kind, {}, {}, false});
        KZ_TRY(GivenQuantity read, read_quantity(*kind, name, value));
        // An infinite or NaN value would pass the sign checks and end in a
        // misleading sentence about the formula; it is not a readable value.
        if (!std::isfinite(read.si)) return unreadable_quantity_answer(name, value, *kind);
        // As for procedures, a repeated quantity keeps its first place in the order.
        if (!run.si_map.count(*q)) run.si_order.push_back(*q);
        run.si_map[*q] = read.si;
        // Keeps the number and unit as given, for the answer and for sign complaints; the
        // calculation uses the SI value alone.
        run.text_map[*q] = number_text(6, read.number) + " " + read.unit;
    }

    // The target is settled before the defaults, so that a quantity asked for is computed even
    // when it has a default value.
    std::optional<std::string> chosen;
    if (target) {
        chosen = find_quantity(relation.symbols, model.labels, *target);
        if (!chosen)
            return refusal_answer("INVALID_INPUT", "target '" + *target + "' is not a quantity of " + key_text +
                                                       ". It has: " + quantity_list(model, relation) + ".");
        if (run.si_map.count(*chosen))
            return refusal_answer("INVALID_INPUT", *chosen + " is given as an input and asked for as the target.");
    }

    // Defaults of the quantities not given; one whose unit does not read
    // stays unknown.
    std::vector<std::string> assumptions = relation.assumptions;
    for (const RelationSymbol& s : relation.symbols) {
        // A default applies only to a quantity that is neither given nor the requested target.
        // Once applied, it counts as known in all later steps.
        if (!s.default_value || run.si_map.count(s.name) || (chosen && *chosen == s.name)) continue;
        auto unit = parse_unit(s.default_value->unit);
        if (!unit.ok()) continue;
        const KindSpec* kind = find_kind(model, s.kind);
        const bool difference = kind && kind->difference;
        run.si_order.push_back(s.name);
        // The same conversion as in read_quantity. A symbol whose kind the model does not declare
        // is treated as an ordinary value, so the unit's offset applies.
        run.si_map[s.name] = s.default_value->value * unit.value().factor + (difference ? 0.0 : unit.value().offset);
        // The two branches differ in value category, so the result is a temporary; binding it to a
        // const reference keeps it alive until the end of the loop body.
        const std::string& note = s.default_value->assumption ? *s.default_value->assumption : std::string();
        run.text_map[s.name] = "default: " + note;
        assumptions.push_back(s.default_value->assumption ? note : "default " + s.name);
    }

    // Taken after the defaults, so these are the quantities with neither a given nor a default
    // value. A requested target is always among them, because a given one was refused and its
    // default was skipped.
    std::vector<const RelationSymbol*> unknowns;
    for (const RelationSymbol& s : relation.symbols)
        if (!run.si_map.count(s.name)) unknowns.push_back(&s);
    if (!chosen) {
        if (unknowns.size() == 1) {
            chosen = unknowns.front()->name;
        } else {
            // With several unknowns, the left-hand side is preferred as the target if it is one of
            // them. For v = d / t with just t given, v is chosen and d is reported as missing.
            for (const RelationSymbol* s : unknowns)
                if (s->name == relation.lhs) chosen = s->name;
        }
    }
    if (unknowns.empty())
        return refusal_answer("INVALID_INPUT", "every quantity of " + key_text +
                                                   " is given; leave out the one to compute (or pass target=).");

    // Everything unknown besides the target. One equation yields one value, so this list must be
    // empty before solving.
    std::vector<std::string> others;
    for (const RelationSymbol* s : unknowns) {
        if (chosen && s->name == *chosen) continue;
        others.push_back(s->name + " (" + (s->desc.empty() ? s->kind : s->desc) + ", " + relation_unit(model, *s) +
                         ")");
    }
    if (!chosen || !others.empty()) {
        // The example call leaves out the quantity to be computed: the target if one is settled,
        // else the left-hand side.
        const std::string& left_out = chosen ? *chosen : relation.lhs;
        std::vector<std::string> example;
        for (const RelationSymbol& s : relation.symbols)
            if (s.name != left_out) example.push_back(s.name + "='... " + relation_unit(model, s) + "'");
        return refusal_answer("NEEDS_INPUT", key_text + " needs " + join_text(others, ", ") + ". Example: solve(" +
                                                 text_repr(key_text) + ", " + join_text(example, ", ") + ").");
    }

    // Filled after the defaults, so the list includes them, and before the solve, because its
    // refusals copy the list.
    for (const std::string& name : run.si_order) run.si.emplace_back(name, run.si_map[name]);
    const RelationSymbol& symbol = *find_symbol(relation, *chosen);
    auto solved = solve_relation(relation, *chosen, run.si_map);
    if (!solved.ok()) return relation_refusal(model, relation, solved.error(), run, *chosen);
    const double x = solved.value().value;
    const double bound = solved.value().bound;

    // The value is checked once more against the relation itself.
    SymbolValues all = run.si_map;
    // A copy with the result added; run.si_map itself keeps the known quantities alone.
    all[*chosen] = x;
    auto residual = relation_residual(relation, all);
    // The relation cannot be evaluated at the computed value, which is reported in the same way as
    // a solve without a real solution.
    if (!residual) {
        RelationFailure none;
        none.kind = RelationFailure::Kind::NoRealValue;
        none.name = *chosen;
        return relation_refusal(model, relation, none, run, *chosen);
    }
    const bool holds = residual_test_passes(*residual);
    // `bound` is an absolute error, made relative here: x = 2 with a bound of 1e-3 gives 5e-4,
    // above the limit of 1e-5, and is refused with about 3 certain digits. A result of exactly 0
    // counts as 0, which avoids a division by zero.
    const double rel = x != 0.0 ? bound / std::fabs(x) : 0.0;
    // Cancellation is reported only for a value that passed the other two checks. One that failed
    // either goes on to relation_answer without a value.
    if (holds && relation.dimensions_consistent && rel > 1e-5)
        return cancellation_refusal(model, relation, symbol, x, rel, run);
    const bool solved_ok = holds && relation.dimensions_consistent;
    return relation_answer(model, relation, symbol, solved_ok ? std::optional<double>(x) : std::nullopt,
                           std::move(assumptions), std::move(run));
}

}  // namespace kz

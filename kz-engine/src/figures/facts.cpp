// What the chooser learns once about a solved answer: its main output, the
// values it is about, a headline, the input views and a category output; and
// the short texts of answer values that headlines and captions use.
#include <cmath>

#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

// ---- Answer value texts ----

std::optional<std::vector<double>> json_numbers(const std::vector<json::Value>& items) {
    // All or nothing: one item that is not a finite number voids the list. An empty list gives an
    // empty vector, so callers test for emptiness themselves.
    std::vector<double> out;
    out.reserve(items.size());
    for (const json::Value& item : items) {
        const std::optional<double> x = finite_json_number(item);
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

// Text for values that are not finite numbers: booleans, infinities and strings of 1 to 48
// characters. Finite numbers, lists and longer strings give nothing, and answer_facts uses that to
// find a category output.
std::optional<std::string> short_value_text(const json::Value& value) {
    if (value.is_bool()) return std::string(value.as_bool() ? "yes" : "no");
    if (const std::optional<double> inf = json::infinity_value(value)) return std::string(*inf < 0 ? "-∞" : "∞");
    if (value.is_string()) {
        const std::size_t n = char_count(value.as_string());
        if (n >= 1 && n <= 48) return value.as_string();
    }
    return std::nullopt;
}

// Tries the readings from most to least specific: number, complex number, list of numbers, short
// text. Only numbers and lists carry the unit. No result means that the record has no one-line
// form.
std::optional<std::string> output_line(const OutputRecord& record) {
    const std::string unit = record.unit.empty() || record.unit == "1" ? std::string() : " " + record.unit;
    if (const std::optional<double> x = finite_json_number(record.value))
        return record.name + " = " + number_text(4, *x) + unit;
    if (const std::optional<Complex> c = complex_value(record.value))
        return record.name + " = " + complex_text(c->re, c->im);
    if (record.value.is_array()) {
        const std::vector<json::Value>& items = record.value.items();
        if (!items.empty() && items.size() <= 400) {
            if (const std::optional<std::vector<double>> xs = json_numbers(items)) {
                std::string joined;
                // Only the first four numbers are printed, and the dots appear from the fifth on:
                // 1 to 5 in metres reads "x = [1, 2, 3, 4, ...] m".
                for (std::size_t i = 0; i < xs->size() && i < 4; ++i) {
                    if (i) joined += ", ";
                    joined += number_text(4, (*xs)[i]);
                }
                return record.name + " = [" + joined + (xs->size() >= 5 ? ", ..." : "") + "]" + unit;
            }
        }
    }
    if (const std::optional<std::string> t = short_value_text(record.value)) return record.name + " = " + *t;
    return std::nullopt;
}

std::string value_ref_text(const ValueRef& ref) {
    if (!ref.index) return ref.name;
    // Indexes count from 0 inside and from 1 in text: element 0 of v is "v[1]".
    return ref.name + "[" + std::to_string(*ref.index + 1) + "]";
}

// ---- Input views ----

std::vector<InputView> input_views(const Model& model, std::string_view key) {
    // A key is looked up among the procedures first and among the relations only if no procedure
    // has it. An unknown key gives no views.
    std::vector<InputView> views;
    if (const ProcedureSpec* proc = find_procedure(model.procedures, key)) {
        for (const InputSpec& in : proc->inputs) {
            InputView v;
            if (in.min) v.min = in.min->value;
            if (in.max) v.max = in.max->value;
            // Points into the model, so a view must not outlive it. Views made from a relation do
            // not set this field.
            v.declaration = &in;
            v.symbol = in.symbol;
            v.meaning = in.meaning;
            v.type = in.type.empty() ? "number" : in.type;
            if (auto it = model.kinds.find(in.kind); it != model.kinds.end()) v.unit = it->second.unit;
            // Booleans get their two choices here, which lets choice_bars treat them like any
            // choice input.
            v.choices = v.type == "boolean" ? std::vector<std::string>{"true", "false"} : in.choices;
            views.push_back(std::move(v));
        }
        return views;
    }
    for (const RelationSpec& rel : model.relations) {
        if (rel.key != key) continue;
        for (const RelationSymbol& s : rel.symbols) {
            InputView v;
            // The sign is the only source of a range for a relation's symbol. It gives a lower
            // bound of 0 and no upper one.
            if (s.sign == "positive" || s.sign == "nonnegative") v.min = 0.0;
            v.symbol = s.name;
            v.meaning = s.desc;
            v.type = "number";
            if (auto it = model.kinds.find(s.kind); it != model.kinds.end()) v.unit = it->second.unit;
            views.push_back(std::move(v));
        }
        break;
    }
    return views;
}

// ---- Answer facts ----

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Picks the values the figures are about. The first entry is the focus that the figures plot: the
// primary output if it is a finite number, else the first output that is. The pointers refer to
// outputs, which must stay unchanged meanwhile.
std::vector<ValueRef> shown_values(const std::vector<OutputRecord>& outputs, const std::string& primary) {
    std::vector<const OutputRecord*> numeric;
    for (const OutputRecord& o : outputs)
        if (finite_json_number(o.value)) numeric.push_back(&o);
    std::vector<ValueRef> shown;
    if (!numeric.empty()) {
        const OutputRecord* focus = numeric[0];
        for (const OutputRecord* o : numeric) {
            if (o->name == primary) {
                focus = o;
                break;
            }
        }
        shown.push_back(ValueRef::scalar(focus->name));
        const std::string& u = focus->unit;
        const double f = std::fabs(*finite_json_number(focus->value));
        // Companions are added only to compare sizes in a common unit. A pure number has no such
        // unit, and a focus of 0 would make the ratio below divide by zero.
        if (u.empty() || u == "1" || !(f > 0.0)) return shown;
        for (const OutputRecord* o : numeric) {
            if (shown.size() >= 3) break;
            if (o->name == focus->name || o->unit != u) continue;
            const double v = std::fabs(*finite_json_number(o->value));
            // Companions must lie within a factor of 30 either way, so that they can share a
            // scale. With a focus of 10, a value of 0.5 (ratio 20) joins, while 0.2 (ratio 50) and
            // 400 (ratio 40) do not.
            if (!(v > 0.0) || std::max(f / v, v / f) > 30.0) continue;
            shown.push_back(ValueRef::scalar(o->name));
        }
        return shown;
    }
    // No numeric output: the entries of a short list of numbers, the main
    // output's lists first.
    std::vector<const OutputRecord*> ordered;
    // Two passes put the primary output's records first and keep the given order within each
    // group.
    for (const OutputRecord& o : outputs)
        if (o.name == primary) ordered.push_back(&o);
    for (const OutputRecord& o : outputs)
        if (o.name != primary) ordered.push_back(&o);
    for (const OutputRecord* o : ordered) {
        if (!o->value.is_array()) continue;
        const std::vector<json::Value>& items = o->value.items();
        // Lists of more than six numbers are passed over; of an accepted list the first four
        // entries become values, so a list of six shows four. The first list that qualifies ends
        // the search.
        if (items.empty() || items.size() > 6 || !json_numbers(items)) continue;
        for (std::size_t i = 0; i < items.size() && i < 4; ++i) shown.push_back(ValueRef::element(o->name, i));
        break;
    }
    return shown;
}

// Builds one line from the main output and, where there is room, a second output. The main output
// is the primary if it has a text line, else the scalar focus, else the first output.
std::string headline(const std::vector<OutputRecord>& outputs, const std::string& primary,
                     const std::vector<ValueRef>& shown) {
    const OutputRecord* main = nullptr;
    for (const OutputRecord& o : outputs) {
        if (o.name == primary && output_line(o)) {
            main = &o;
            break;
        }
    }
    if (!main && !shown.empty() && !shown[0].index) {
        for (const OutputRecord& o : outputs) {
            if (o.name == shown[0].name) {
                main = &o;
                break;
            }
        }
    }
    if (!main && !outputs.empty()) main = &outputs[0];
    if (!main) return "";
    // The first output, taken as a last resort, may have no one-line form; the text is then empty
    // and the second output can stand alone below.
    const std::string main_text = output_line(*main).value_or("");
    std::string result = main_text;
    bool combined = false;
    if (finite_json_number(main->value)) {
        for (const OutputRecord& o : outputs) {
            if (o.name == main->name || !finite_json_number(o.value)) continue;
            const std::optional<std::string> other = output_line(o);
            if (!other) continue;
            // The separator adds three characters, so a sum of 60 makes a line of 63, inside the
            // limit of 64 applied at the end.
            if (char_count(main_text) + char_count(*other) < 61) {
                result = main_text + ";  " + *other;
            } else {
                result = *other + ";  " + main_text;
            }
            combined = true;
            break;
        }
    }
    // Reached when no second number was found. Only the first other output with a text line is
    // considered: beside a main text of 34 characters it may have up to 21.
    if (!combined && char_count(main_text) <= 34) {
        for (const OutputRecord& o : outputs) {
            if (o.name == main->name) continue;
            const std::optional<std::string> other = output_line(o);
            if (!other) continue;
            if (char_count(main_text) + char_count(*other) <= 55)
                result = main_text.empty() ? *other : main_text + ";  " + *other;
            break;
        }
    }
    return truncate_text(result, 64);
}

}  // namespace

// Returns a pointer into views, valid only while that vector lives and is not resized; null when
// the symbol has no view.
const InputView* first_view(const std::vector<InputView>& views, std::string_view symbol) {
    for (const InputView& v : views)
        if (v.symbol == symbol) return &v;
    return nullptr;
}

AnswerFacts answer_facts(const Model& model, std::string_view key, const Answer& answer,
                         std::vector<OutputRecord> records, std::vector<GivenPair> inputs) {
    AnswerFacts facts;
    const ProcedureSpec* proc = find_procedure(model.procedures, key);
    // A procedure's declared primary output goes before the quantity solved for. With neither, the
    // name stays empty and shown_values falls back on the first finite number.
    if (proc && !proc->primary.empty()) {
        facts.primary = proc->primary;
    } else if (answer.solved_for) {
        facts.primary = *answer.solved_for;
    }
    // The records move in first because the values shown, the headline and the category output are
    // all read from facts.outputs.
    facts.outputs = std::move(records);
    facts.shown = shown_values(facts.outputs, facts.primary);
    facts.headline = headline(facts.outputs, facts.primary, facts.shown);
    facts.views = input_views(model, key);
    for (const OutputRecord& o : facts.outputs) {
        // An infinite number is a number, not a category.
        if (!short_value_text(o.value) || json::infinity_value(o.value) || ends_with(o.name, "_exact") ||
            o.name.find("form") != std::string::npos)
            continue;
        facts.text_output = o.name;
        break;
    }
    facts.inputs = std::move(inputs);
    return facts;
}

}  // namespace kz

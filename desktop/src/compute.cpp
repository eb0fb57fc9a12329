/*
 * Runs a capability on the inputs of a page and turns the outcome into what is shown. The data
 * goes through JSON text in both directions: run_request has the inputs written as a request,
 * parses that text again, runs the model on it, writes the answer as JSON and has that read back
 * into rows, method, assumptions and explanation. The steps therefore share a JSON shape and no
 * state of their own, so a member renamed in a writer must be renamed in its reader too. The
 * explanation is filled from a second, typed form of the inputs that is built together with the
 * request.
 */
#include "kestro/compute.h"

#include <chrono>
#include <cmath>

#include "kz/explain.h"
#include "kz/figures.h"
#include "kz/num.h"
#include "kz/py.h"
#include "kz/text.h"

namespace kestro {

namespace {

using kz::json::Value;

std::string trimmed(std::string_view text) { return std::string(kz::trim_unicode_space(text)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes outside A to Z stay as they are, so UTF-8 text is not damaged and the locale plays no
// part.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A double as a JSON value: its number text, or null when it is not finite.
// A double as a JSON number; an infinity as "inf" or "-inf" (kz::json::infinity), NaN as null.
Value number_value(double x) {
    // Infinities must be taken out first, because isfinite is false for them as well and they
    // would end as null.
    if (std::isinf(x)) return kz::json::infinity(x < 0);
    return std::isfinite(x) ? Value::number_unchecked(number_text(x)) : Value::null();
}

// The comma comes first, so the object in out must already hold a member. The name is escaped
// here, but value_text is appended as it stands and must already be JSON.
void write_member(std::string& out, std::string_view name, const std::string& value_text) {
    out += ',';
    out += kz::json::write(Value::string(std::string(name)));
    out += ':';
    out += value_text;
}

// The given inputs of a parsed request's "inputs": an object's members in
// order, or a list of [name, value] pairs.
std::vector<kz::GivenPair> given_inputs(const Value& request) {
    std::vector<kz::GivenPair> given;
    const Value* inputs = request.find("inputs");
    if (!inputs) return given;
    if (inputs->is_object()) {
        for (const auto& [name, value] : inputs->members()) given.emplace_back(name, kz::input_from_json(value));
    } else if (inputs->is_array()) {
        for (const Value& item : inputs->items()) {
            std::string name;
            Value value;
            if (item.is_array()) {
                if (!item.items().empty() && item.items()[0].is_string()) name = item.items()[0].as_string();
                if (item.items().size() >= 2) value = item.items()[1];
            }
            // An item of the wrong shape still adds a pair, with an empty name or a default value,
            // so the number and order of the pairs match the list.
            given.emplace_back(std::move(name), kz::input_from_json(value));
        }
    }
    return given;
}

// One computed value before it is shown: its name, JSON value and unit text.
struct RawRow {
    std::string name;
    Value value;
    std::string unit;
};

// Reads the rows from "values", a list of [name, value, unit], or else makes a single row from
// "value". Parts that are missing or of the wrong type leave their field at its default, and the
// row is kept.
std::vector<RawRow> raw_rows(const Value& answer, const std::optional<std::string>& request_target) {
    std::vector<RawRow> rows;
    const Value* values = answer.find("values");
    // An empty list counts as no list, so the single "value" is still tried.
    if (values && values->is_array() && !values->items().empty()) {
        for (const Value& item : values->items()) {
            RawRow row;
            if (item.is_array()) {
                const std::vector<Value>& parts = item.items();
                if (!parts.empty() && parts[0].is_string()) row.name = parts[0].as_string();
                if (parts.size() >= 2) row.value = parts[1];
                if (parts.size() >= 3 && parts[2].is_string()) row.unit = parts[2].as_string();
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    const Value* value = answer.find("value");
    // answer_json writes a null "value" when the answer has no number, and that must not become a
    // row.
    if (value && !value->is_null()) {
        RawRow row;
        const Value* target = answer.find("target");
        // The row's name is the target named by the answer, else the one requested, else the plain
        // word "value".
        if (target && target->is_string()) {
            row.name = target->as_string();
        } else if (request_target) {
            row.name = *request_target;
        } else {
            row.name = "value";
        }
        row.value = *value;
        const Value* unit = answer.find("unit");
        if (unit && unit->is_string()) row.unit = unit->as_string();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The unit shown beside a value: the answer's, else (for a value the engine
// gives without unit) the one the descriptor names for the output, such as
// "deg" for a phase in degrees.
std::string row_unit(const RawRow& row, const AnswerContext& context) {
    // "none" (a crossing frequency that does not exist) has no unit.
    if (row.value.is_null()) return {};
    // A unit of "1" is treated like an empty one, so the descriptor's unit can still be used.
    if (!row.unit.empty() && row.unit != "1") return row.unit;
    if (context.data)
        for (const Output& output : context.data->outputs)
            if (output.symbol == row.name) return output.unit;
    return {};
}

// The page's inputs are searched before the outputs, so a symbol found in both gets the input's
// meaning. An unknown name gives an empty text.
std::string row_meaning(const std::string& name, const AnswerContext& context) {
    if (context.inputs)
        for (const PageInput& input : *context.inputs)
            if (input.symbol == name) return input.meaning;
    if (context.data)
        for (const Output& output : context.data->outputs)
            if (output.symbol == name) return output.meaning;
    return {};
}

// The text for reading. Whatever explain_value_text has no text for is shown as JSON.
std::string shown_value(const Value& v) {
    if (v.is_null()) return "none";
    if (v.is_bool()) return v.as_bool() ? "true" : "false";
    if (auto text = kz::explain_value_text(v)) return *text;
    return kz::json::write(v);
}

// The value's own text: a number keeps the digits it was written with and a string loses its
// quotes.
std::string digits_text(const Value& v) {
    if (v.is_number()) return v.number_text();
    if (v.is_string()) return v.as_string();
    return kz::json::write(v);
}

// A missing member and one that is not a string both give an empty text, so callers cannot tell
// them apart.
std::string string_member(const Value& v, std::string_view name) {
    const Value* m = v.find(name);
    return m && m->is_string() ? m->as_string() : std::string();
}

}  // namespace

// Writes x with the digits from shortest_decimal, where e is the power of ten of the first digit.
// Exponents from -5 to 15 give plain notation with a decimal point, others scientific notation.
// Callers here check first that x is finite.
std::string number_text(double x) {
    // Negative zero equals 0.0 in a comparison, so only signbit can keep its sign.
    if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
    std::string digits;
    int e = 0;
    kz::shortest_decimal(x, digits, e);
    std::string out = x < 0 ? "-" : "";
    const int k = static_cast<int>(digits.size());
    if (e >= -5 && e <= 15) {
        if (e < 0) {
            out += "0.";
            // Digits "123" with e = -5 get four zeros after the point: 0.0000123.
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += digits;
        } else if (k > e + 1) {
            // The point falls inside the digits: "12345" with e = 2 becomes 123.45.
            out.append(digits, 0, static_cast<std::size_t>(e + 1));
            out += '.';
            out.append(digits, static_cast<std::size_t>(e + 1));
        } else {
            out += digits;
            // The digits end before the point, so zeros fill the gap: "12" with e = 3 becomes
            // 1200.0.
            out.append(static_cast<std::size_t>(e + 1 - k), '0');
            out += ".0";
        }
        return out;
    }
    // One digit stands before the point, and the point is written only when more follow: "15" with
    // e = 20 gives 1.5e+20, "1" with e = -7 gives 1e-7.
    out += digits[0];
    if (k > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += e < 0 ? "e-" : "e+";
    out += std::to_string(e < 0 ? -e : e);
    return out;
}

// Gives a typed text its JSON type, trying boolean, whole number, decimal number and then plain
// string. The first that fits wins, and a text that fits none is kept unchanged as a string.
Value typed_input_value(std::string_view text, std::string_view type) {
    std::string lower = ascii_lower(text);
    if (type == "boolean" && (lower == "true" || lower == "false")) return Value::boolean(lower == "true");

    std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string_view body = text.substr(start);
    // Starting from false for an empty body keeps a lone sign or an empty text from counting as a
    // number.
    bool all_digits = !body.empty();
    for (char c : body) all_digits = all_digits && is_digit(c);
    if (all_digits) {
        // Whole numbers are handled as text, so their length is not limited and no digit is
        // rounded. Leading zeros and a plus sign go: "+007" becomes 7, and "000", where no other
        // digit is found, becomes 0.
        std::size_t first = body.find_first_not_of('0');
        std::string number = text[0] == '-' ? "-" : "";
        number += first == std::string_view::npos ? std::string("0") : std::string(body.substr(first));
        return Value::number_unchecked(std::move(number));
    }

    bool numeric = !body.empty() && (is_digit(body[0]) || body[0] == '.');
    // Only digits, signs, points and the letter e may pass, so words such as "inf" or "nan" stay
    // strings even if the float parser would take them.
    for (char c : body) numeric = numeric && (is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E');
    if (numeric) {
        auto x = kz::parse_float_text(text);
        // A text with the right characters may still not be a finite number, such as "1-2"; it
        // then falls through to the string. An accepted one is rewritten: "1e3" becomes 1000.0.
        if (x && std::isfinite(*x)) return Value::number_unchecked(number_text(*x));
    }
    return Value::string(std::string(text));
}

// Builds two forms of the same inputs in one pass: the request, where value and unit are joined in
// one string, and the explanation's inputs, where the value is typed and the unit stands apart.
// Both skip the same inputs.
RequestText write_request(std::string_view key, const std::vector<PageInput>& inputs,
                          const std::optional<std::string>& target) {
    Value request_inputs = Value::object();
    Value explain_inputs = Value::object();
    for (const PageInput& input : inputs) {
        // The target is what the run solves for, so a value still standing in its field must not
        // be sent as given.
        if (target && input.symbol == *target) continue;
        std::string value = trimmed(input.value);
        if (value.empty()) continue;
        // An unknown or dimensionless kind takes no unit, whatever was typed.
        std::string unit = input.si_unit.empty() || input.si_unit == "1" ? std::string() : trimmed(input.unit);
        // Value "5" with unit "kHz" is sent as "5 kHz"; without a unit the value goes alone.
        std::string sent = unit.empty() ? value : value + " " + unit;
        request_inputs.members().emplace_back(input.symbol, Value::string(std::move(sent)));
        explain_inputs.members().emplace_back(
            input.symbol,
            Value::object({{"value", typed_input_value(value, input.type)}, {"unit", Value::string(unit)}}));
    }
    Value request = Value::object({
        {"key", Value::string(std::string(key))},
        {"inputs", std::move(request_inputs)},
        {"target", target ? Value::string(*target) : Value::null()},
    });
    return RequestText{kz::json::write(request), std::move(explain_inputs)};
}

// Needs an object in out that already has a member, as write_member does.
void write_assumptions_entry(std::string& out, const std::vector<std::string>& assumptions) {
    Value list = Value::array();
    for (const std::string& a : assumptions) list.push_back(Value::string(a));
    write_member(out, "assumptions", kz::json::write(list));
}

// Outcome, message, value and unit are written every time, the last two as null when absent. The
// other members appear only when the answer has them, so a reader must allow for their absence.
std::string answer_json(const kz::Answer& answer) {
    using kz::json::write;
    std::string out = "{\"outcome\":" + write(Value::string(answer.outcome));
    write_member(out, "message", write(Value::string(answer.message)));
    write_member(out, "value", write(answer.value ? number_value(*answer.value) : Value::null()));
    write_member(out, "unit", write(answer.unit ? Value::string(*answer.unit) : Value::null()));
    if (answer.solved_for) write_member(out, "solved_for", write(Value::string(*answer.solved_for)));
    if (!answer.si.empty()) {
        Value si = Value::array();
        // Pairs in a list rather than object members keep the order, and a repeated name stays
        // too.
        for (const auto& [name, x] : answer.si) si.push_back(Value::array({Value::string(name), number_value(x)}));
        write_member(out, "si", write(si));
    }
    if (!answer.values.empty()) {
        Value values = Value::array();
        for (const kz::NamedValue& v : answer.values)
            values.push_back(Value::array({Value::string(v.name), v.value, Value::string(v.unit)}));
        write_member(out, "values", write(values));
    }
    if (answer.target) write_member(out, "target", write(Value::string(*answer.target)));
    if (!answer.phrase.empty()) write_member(out, "phrase", write(Value::string(answer.phrase)));
    if (!answer.assumptions.empty()) write_assumptions_entry(out, answer.assumptions);
    if (!answer.name.empty()) write_member(out, "name", write(Value::string(answer.name)));
    if (!answer.equation.empty()) write_member(out, "equation", write(Value::string(answer.equation)));
    out += '}';
    return out;
}

// Takes any text: one that does not parse is read as a null answer and ends with the outcome
// INTERNAL_ERROR, as does an answer without an outcome string.
ComputedAnswer read_computed_answer(std::string_view answer_text, double ms, const AnswerContext& context) {
    kz::json::ParseResult parsed = kz::json::parse(answer_text);
    const Value answer = parsed.ok() ? std::move(parsed.value()) : Value::null();

    ComputedAnswer out;
    const Value* outcome = answer.find("outcome");
    out.outcome = outcome && outcome->is_string() ? outcome->as_string() : "INTERNAL_ERROR";
    out.solved = out.outcome == "SOLVED";
    out.message = string_member(answer, "message");
    out.ms = ms;
    // An unsolved answer carries just its outcome, message and time; rows, method, assumptions and
    // explanation stay empty.
    if (!out.solved) return out;

    std::vector<RawRow> rows = raw_rows(answer, context.target);
    for (const RawRow& row : rows)
        out.values.push_back(AnswerRow{row.name, row_meaning(row.name, context), shown_value(row.value),
                                       digits_text(row.value), row_unit(row, context)});

    std::string name = string_member(answer, "name");
    std::string equation = string_member(answer, "equation");
    // The equation is added after the name only when it says something more than the name.
    out.method = !equation.empty() && equation != name ? name + ": " + equation : name;

    if (const Value* assumptions = answer.find("assumptions"); assumptions && assumptions->is_array())
        for (const Value& a : assumptions->items())
            if (a.is_string()) out.assumptions.push_back(a.as_string());

    if (context.explain) {
        Value outputs = Value::object();
        for (const RawRow& row : rows)
            outputs.set(row.name, Value::object({{"value", row.value}, {"unit", Value::string(row.unit)}}));
        Value explain_context = Value::object({
            {"inputs", context.explain_inputs ? *context.explain_inputs : Value::object()},
            {"outputs", std::move(outputs)},
        });
        // The short template is tried first. The standard one is used when the short one is
        // absent, empty or cannot be filled; if neither works, there is no explanation.
        for (const std::optional<std::string>* templ :
             {&context.explain->short_text, &context.explain->standard_text}) {
            if (!*templ || (*templ)->empty()) continue;
            if (auto filled = kz::fill_explanation(**templ, explain_context)) {
                out.explanation = std::move(filled);
                break;
            }
        }
    }
    return out;
}

// The given target and inputs reach the model only through the request's text, so the run sees
// exactly what the returned text says.
RequestRun run_request(const NativeModel& entry, std::string_view key, const std::vector<PageInput>& inputs,
                       const std::optional<std::string>& target) {
    const kz::Model& model = entry.model();
    RequestText request = write_request(key, inputs, target);
    const auto start = std::chrono::steady_clock::now();

    std::string answer_text;
    kz::json::ParseResult parsed = kz::json::parse(request.text);
    if (!parsed.ok()) {
        // A parse failure is written in the shape of an ordinary answer, so the reading below
        // needs no second path.
        answer_text = "{\"outcome\":\"UNRECOGNIZED_FORMAT\",\"message\":" +
                      kz::json::write(Value::string("not a JSON request: " + parsed.error().text())) + "}";
    } else {
        const Value& parsed_request = parsed.value();
        const Value* key_member = parsed_request.find("key");
        std::string run_key = key_member && key_member->is_string() ? key_member->as_string() : std::string();
        std::optional<std::string> run_target;
        if (const Value* t = parsed_request.find("target"); t && t->is_string()) run_target = t->as_string();
        std::vector<kz::GivenPair> given = given_inputs(parsed_request);

        // The counter is not reset here, so the work of this run is the difference between the
        // readings before and after it. Nothing else that uses the budget should come between
        // them.
        const std::uint64_t before = kz::WorkBudget::used();
        kz::Answer answer = kz::run_capability(model, run_key, given, run_target);
        const std::uint64_t work = kz::WorkBudget::used() - before;
        kz::remember_run(parsed_request, answer, work);
        answer_text = answer_json(answer);
    }

    // The time covers parsing the request, the run, remembering it and writing the answer, but not
    // building the request or reading the answer back.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // The context points into inputs and request, so both must stay alive until the answer has
    // been read.
    AnswerContext context{&inputs, target, cap_data(entry.id, key), cap_explain(entry.id, key),
                          &request.explain_inputs};
    // Braces evaluate from left to right: the answer is read before the request's text is moved
    // out.
    return RequestRun{read_computed_answer(answer_text, elapsed.count(), context), std::move(request.text)};
}

}  // namespace kestro

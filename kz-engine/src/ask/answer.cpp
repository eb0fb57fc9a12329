// Answer records: the JSON object that answers a typed question, from a
// refusal or from a reading, which runs its capability when it is complete;
// and the "answer" object written from the run's Answer.
#include <cmath>
#include <string>
#include <utility>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;
using json::Value;

namespace {

// An absent text becomes null, not "", so a reader of the record can tell "not given" from "given
// but empty".
Value optional_text(const std::optional<std::string>& text) { return text ? Value::string(*text) : Value::null(); }

Value text_array(const std::vector<std::string>& texts) {
    Value out = Value::array();
    for (const std::string& t : texts) out.push_back(Value::string(t));
    return out;
}

// The separator is added only once `out` holds something: {"R", "C"} with ", " gives "R, C", and
// no texts give "". An empty text at the front therefore gets no separator after it.
std::string joined(const std::vector<std::string>& texts, std::string_view sep) {
    std::string out;
    for (const std::string& t : texts) {
        if (!out.empty()) out += sep;
        out += t;
    }
    return out;
}

// A number of the answer: an infinity as "inf" or "-inf" (json::infinity),
// NaN as null.
Value answer_number(double x) { return std::isinf(x) ? json::infinity(x < 0) : double_json(x); }

}  // namespace

// All keys are set on each call, with null or an empty array where the run gave nothing, so a
// reader can rely on the shape without testing for missing keys.
Value answer_json(const Answer& answer) {
    Value out = Value::object();
    out.set("outcome", Value::string(answer.outcome));
    out.set("message", Value::string(answer.message));
    out.set("value", answer.value ? answer_number(*answer.value) : Value::null());
    out.set("unit", optional_text(answer.unit));
    out.set("solved_for", optional_text(answer.solved_for));
    Value si = Value::array();
    // Each entry is a [name, number] pair in an array, which keeps the order of the loop. The
    // number goes through answer_number because a plain JSON number cannot hold an infinity.
    for (const auto& [name, x] : answer.si) si.push_back(Value::array({Value::string(name), answer_number(x)}));
    out.set("si", std::move(si));
    Value values = Value::array();
    for (const NamedValue& v : answer.values)
        values.push_back(Value::array({Value::string(v.name), v.value, Value::string(v.unit)}));
    out.set("values", std::move(values));
    out.set("target", optional_text(answer.target));
    out.set("phrase", Value::string(answer.phrase));
    out.set("assumptions", text_array(answer.assumptions));
    out.set("name", Value::string(answer.name));
    out.set("equation", Value::string(answer.equation));
    return out;
}

// Nothing is looked up or run here. Capability and target are null and inputs is an empty object,
// so the record carries only the outcome and its message.
Value refusal_record(std::string_view outcome, std::string_view message) {
    Value out = Value::object();
    out.set("outcome", Value::string(std::string(outcome)));
    out.set("capability", Value::null());
    out.set("inputs", Value::object());
    out.set("target", Value::null());
    out.set("message", Value::string(std::string(message)));
    return out;
}

// Keeps the order of `keys`. No keys give an empty array, which answer_record then leaves out of
// its record.
Value alternatives_json(const Model& model, const std::vector<std::string>& keys) {
    Value out = Value::array();
    for (const std::string& key : keys)
        out.push_back(Value::object(
            {{"capability", Value::string(key)}, {"name", Value::string(capability_name_kind(model, key).name)}}));
    return out;
}

// The part that describes the reading is written first and is common to both endings. After it the
// record ends either as NEEDS_INPUT, without a run, or with the outcome of run_capability.
// `alternatives` is taken by value so that it can be moved into the record.
Value answer_record(const Model& model, const Reading& reading, std::string_view reading_kind, Value alternatives) {
    const CapabilityNameKind name_kind = capability_name_kind(model, reading.key);
    // Only a formula is given a target to solve for. The flag decides this twice, for the
    // "request" object and for the run, and the two must stay in step so that the request repeats
    // what was run.
    const bool formula = name_kind.kind == "formula";
    Value inputs = Value::object();
    for (const auto& [name, value] : reading.placed) inputs.set(name, input_value_json(value));

    Value out = Value::object();
    out.set("capability", Value::string(reading.key));
    out.set("name", Value::string(name_kind.name));
    out.set("kind", Value::string(name_kind.kind));
    // Copied here on purpose: the same object is moved into "request" below, so this line has to
    // come first.
    out.set("inputs", inputs);
    out.set("target", optional_text(reading.target));
    out.set("request", Value::object({{"key", Value::string(reading.key)},
                                      {"inputs", std::move(inputs)},
                                      {"target", formula ? optional_text(reading.target) : Value::null()}}));
    out.set("reading", Value::string(std::string(reading_kind)));
    // The key is missing, not empty, when there are no alternatives. A null passed by the caller
    // is left out in the same way.
    if (alternatives.is_array() && !alternatives.items().empty()) out.set("alternatives", std::move(alternatives));

    // An unclean reading returns inside this block, so run_capability never sees incomplete inputs
    // and the record has no "answer" key.
    if (!reading.clean()) {
        std::vector<std::string> notes;
        // The notes end up in one message, joined by "; ". Needs of {"R", "C"} and one unread
        // value give "it needs: R, C; 1 stated value(s) could not be placed", followed by the
        // doubts and then the soft doubts.
        if (!reading.needs.empty()) notes.push_back("it needs: " + joined(reading.needs, ", "));
        if (reading.unread > 0)
            notes.push_back(std::to_string(reading.unread) + " stated value(s) could not be placed");
        notes.insert(notes.end(), reading.doubts.begin(), reading.doubts.end());
        notes.insert(notes.end(), reading.soft_doubts.begin(), reading.soft_doubts.end());
        out.set("outcome", Value::string("NEEDS_INPUT"));
        // Set even when nothing is missing and only doubts or unread values stopped the reading;
        // the array is then empty.
        out.set("needs", text_array(reading.needs));
        out.set("message", Value::string("This looks like " + name_kind.name +
                                         ", but the question could not be read completely (" + joined(notes, "; ") +
                                         "). Check the inputs and solve it from the form."));
        return out;
    }

    const std::optional<std::string> target = formula ? reading.target : std::nullopt;
    const Answer answer = run_capability(model, reading.key, reading.placed, target);
    out.set("outcome", Value::string(answer.outcome));
    // A solved answer is introduced by the capability's name. With another outcome the run's own
    // message is kept, since it tells why there is no result.
    std::string message = answer.outcome == "SOLVED" ? name_kind.name + "." : answer.message;
    // Values of the situation the result does not take are said, not
    // dropped in silence.
    if (answer.outcome == "SOLVED" && !reading.unused.empty()) {
        message += " Not used by this result: " + joined(reading.unused, ", ") + ".";
        out.set("unused", text_array(reading.unused));
    }
    out.set("message", Value::string(message));
    // Attached whatever the outcome of the run, so a failed run also shows its full Answer.
    out.set("answer", answer_json(answer));
    return out;
}

}  // namespace kz

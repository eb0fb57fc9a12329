// The one road from an open capability page to the engine and back: the
// page's inputs written as a request, run by the engine, and its answer
// turned into the record that the window's answer tab shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/data.h"
#include "kz/engine.h"
#include "kz/json.h"

namespace kestro {

// One computed value as the window shows it.
struct AnswerRow {
    std::string symbol;
    std::string meaning;
    std::string value;   // as shown
    std::string digits;  // every digit
    std::string unit;    // empty for a dimensionless value
};

struct ComputedAnswer {
    std::string outcome;
    std::string message;
    std::vector<AnswerRow> values;
    std::string method;
    std::vector<std::string> assumptions;
    std::optional<std::string> explanation;
    double ms = 0.0;
    bool solved = false;
};

// The answer of a run and the request text it ran, which serves unchanged as
// the figure request of the same run.
struct RequestRun {
    ComputedAnswer answer;
    std::string request;
};

// Runs the capability `key` of the model of `entry` with the page inputs and
// the optional target, on the calling thread, and leaves a solved run in the
// thread's run cache. Never fails: every failure is an outcome and a message.
RequestRun run_request(const NativeModel& entry, std::string_view key, const std::vector<PageInput>& inputs,
                       const std::optional<std::string>& target);

// ---- The steps of a run, each open to tests --------------------------------------

// The request text ({"key", "inputs", "target"}, compact) and the explanation
// context's inputs ({symbol: {"value", "unit"}}) of the page inputs.
struct RequestText {
    std::string text;
    kz::json::Value explain_inputs;
};
RequestText write_request(std::string_view key, const std::vector<PageInput>& inputs,
                          const std::optional<std::string>& target);

// The typed value of a value text in the explanation context: a boolean (for a
// boolean input), an integer, a finite number, or the trimmed text.
kz::json::Value typed_input_value(std::string_view text, std::string_view type);

// The shortest decimal text that reads back as x: plain notation with a point
// for decimal exponents -5 to 15 (3.0, 0.00001), else exponent notation
// (1e+16, 1.5e-6). x must be finite.
std::string number_text(double x);

// The answer of a run as one compact JSON object.
std::string answer_json(const kz::Answer& answer);
// The step of answer_json that writes `,"assumptions":[...]`.
void write_assumptions_entry(std::string& out, const std::vector<std::string>& assumptions);

// What turns an answer's JSON text into the window's record.
struct AnswerContext {
    const std::vector<PageInput>* inputs = nullptr;
    std::optional<std::string> target;  // the request's target
    const CapData* data = nullptr;
    const Explain* explain = nullptr;
    const kz::json::Value* explain_inputs = nullptr;
};
ComputedAnswer read_computed_answer(std::string_view answer_text, double ms, const AnswerContext& context);

}  // namespace kestro

// The capability runner and the answer record: one run of a capability of a
// model, by key, with named input values, ends in one Answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/json.h"
#include "kz/lib.h"
#include "kz/pack.h"

namespace kz {

// One computed output: its symbol, its JSON value and the unit of its kind.
struct NamedValue {
    std::string name;
    json::Value value;
    std::string unit;
};

// One input of a run: numeric inputs carry their SI value, text inputs
// their text (and NaN as value).
struct AnswerInput {
    std::string name;
    std::string unit;
    double value = 0.0;
    std::string text;
};

struct Answer {
    std::optional<double> value;
    std::string outcome;
    std::string message;
    std::vector<std::pair<std::string, double>> si;
    std::vector<NamedValue> values;
    std::string phrase;
    std::vector<std::string> assumptions;
    std::string name;
    std::string equation;
    std::vector<AnswerInput> inputs;
    std::optional<std::string> unit;
    std::optional<std::string> solved_for;
    std::optional<std::string> target;
};

// A given input: its name and value, in the order given.
using GivenPair = std::pair<std::string, InputValue>;

// ---- Answer constructors -------------------------------------------------------

Answer refusal_answer(std::string outcome, std::string message);
Answer internal_error_answer();
Answer procedure_refusal(const ProcedureSpec& proc, std::vector<std::pair<std::string, double>> si,
                         std::string_view detail);
Answer unreadable_quantity_answer(std::string_view name, const InputValue& value, const KindSpec& kind);
// The SI unit text of a kind: empty for "number" and for undeclared kinds.
std::string kind_unit_text(const Model& model, std::string_view kind);
std::vector<NamedValue> named_outcome_values(std::vector<OutputEntry> entries, const ProcedureSpec& proc,
                                             const Model& model);

// The working state of a finished procedure run that build_answer reads.
struct RunRecord {
    std::vector<std::pair<std::string, double>> si;  // in SI order
    std::vector<std::string> si_order;
    std::unordered_map<std::string, double> si_map;
    std::unordered_map<std::string, std::string> text_map;
};

Answer build_answer(const ProcedureSpec& proc, std::vector<NamedValue> values, double residual, RunRecord run,
                    const Model& model);

// ---- The runner ------------------------------------------------------------------

Answer run_capability(const Model& model, std::string_view key, const std::vector<GivenPair>& given,
                      const std::optional<std::string>& target);
Answer run_procedure(const Model& model, std::string_view key, const std::vector<GivenPair>& given);

// The withheld-value message of a run whose check failed.
inline constexpr const char* kCheckFailedMessage =
    "I computed a value but it did not pass the checks, so I am not showing it.";
inline constexpr const char* kInternalErrorMessage =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
    "question.";

}  // namespace kz

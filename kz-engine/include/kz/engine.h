// The capability runner and the answer record: one run of a capability of a
// model, by key, with named input values, ends in one Answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// ---- Solving a formula relation ---------------------------------------------------

// Why a relation could not be solved for its target.
struct RelationFailure {
    enum class Kind : std::uint8_t {
        InputSignViolation,  // a known value breaks its own symbol's sign (value, name)
        NoAdmissibleValue,   // every candidate broke the target's sign (values)
        NoRealValue,         // no solved form gave a candidate
        Ambiguous,           // two or more admissible values (values)
        OutOfRange,          // the value over- or underflows (magnitude: its log10)
        Unreliable,          // no digit of the value can be trusted
        ImpossibleSign,      // the value overflows with a forbidden sign (sign, magnitude)
    };
    Kind kind = Kind::NoRealValue;
    // The offending symbol for InputSignViolation, else the target.
    std::string name;
    double value = 0.0;
    std::vector<double> values;
    double magnitude = 0.0;
    double sign = 0.0;
};

// A solved value and a bound on its absolute error (possibly infinite).
struct RelationValue {
    double value = 0.0;
    double bound = 0.0;
};

// The target of a relation from the SI values of the others; `values` is
// only read.
Result<RelationValue, RelationFailure> solve_relation(const RelationSpec& relation, const std::string& target,
                                                      const SymbolValues& values);
// The residual of the relation at a complete set of values relative to the
// size of its terms, and the relative error bound of that residual; nothing
// when a term cannot be evaluated or is not finite.
std::optional<std::pair<double, double>> relation_residual(const RelationSpec& relation, const SymbolValues& values);
// True when a residual pair shows that the relation holds: a <= 1e-9 or
// a <= 4 b (false for a NaN).
bool residual_test_passes(const std::pair<double, double>& residual);
// The sentence for a failed solve, naming the quantity; `texts` holds the
// quantities as the user gave them.
std::string check_result(const std::vector<RelationSymbol>& symbols, const Model& model, const RelationFailure& failure,
                         const std::unordered_map<std::string, std::string>& texts);

// ---- The runner ------------------------------------------------------------------

Answer run_capability(const Model& model, std::string_view key, const std::vector<GivenPair>& given,
                      const std::optional<std::string>& target);
Answer run_procedure(const Model& model, std::string_view key, const std::vector<GivenPair>& given);
// Runs a relation of the model: any one quantity from the others, the
// target (when given) naming which.
Answer run_relation(const Model& model, const RelationSpec& relation, std::string_view key,
                    const std::vector<GivenPair>& given, const std::optional<std::string>& target);

// The withheld-value message of a run whose check failed.
inline constexpr const char* kCheckFailedMessage =
    "I computed a value but it did not pass the checks, so I am not showing it.";
inline constexpr const char* kInternalErrorMessage =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
    "question.";

}  // namespace kz

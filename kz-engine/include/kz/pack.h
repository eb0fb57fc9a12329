// The model pack: the JSON description of a model's procedures, relations,
// quantity kinds and labels, loaded into a Model record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/expr.h"
#include "kz/json.h"
#include "kz/lib.h"
#include "kz/units.h"

namespace kz {

// An optional bound of an input: its value and its canonical text.
struct Bound {
    double value = 0.0;
    std::string text;
};

struct InputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    bool required = true;
    std::string type;
    std::vector<std::string> choices;
    std::optional<Bound> min;
    std::optional<Bound> max;
    std::optional<std::uint64_t> min_length;
    std::optional<std::uint64_t> max_length;
};

struct OutputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    std::optional<Formula> expr;
};

struct ConditionSpec {
    std::string text;
    Formula diff;
    std::string op;
};

struct EquationSpec {
    Formula lhs;
    Formula rhs;
};

// One capability computed by the model's native code (native) or from its
// output formulas.
struct ProcedureSpec {
    std::string key;
    std::string name;
    std::string method;
    std::string primary;
    std::vector<InputSpec> inputs;
    std::vector<OutputSpec> outputs;
    std::vector<ConditionSpec> conditions;
    std::vector<EquationSpec> equations;
    std::vector<std::string> assumptions;
    std::string structured_example;
    std::string topic;
    std::vector<std::string> keywords;
    std::vector<std::string> templates;
    std::vector<std::string> questions;
    bool native = false;
};

struct FormVariant {
    std::optional<Formula> alt;
    std::vector<Formula> variants;
    Formula form;
    std::vector<Formula> terms;
    std::vector<Formula> bounded_terms;
};

struct RelationSpec {
    std::string key;
    std::string name;
    std::string equation;
    std::string lhs;
    std::vector<RelationSymbol> symbols;
    std::unordered_map<std::string, std::vector<FormVariant>> forms;
    std::vector<std::string> assumptions;
    std::vector<std::string> requires_;
    std::vector<std::string> excludes;
    bool dimensions_consistent = false;
    std::vector<Formula> residual_terms;
    std::vector<Formula> residual_bounded;
    std::string family;
    std::vector<std::string> examples;
};

// ---- The native interface between a model and the engine --------------------

// One computed output: its symbol and its value as JSON.
struct OutputEntry {
    std::string name;
    json::Value value;
};

// The result of one native procedure call.
struct ProcedureOutcome {
    enum class Kind { Solved, Refused, Failed };
    Kind kind = Kind::Failed;
    std::vector<OutputEntry> values;  // Solved: in the order of the procedure's result
    double residual = 0.0;            // Solved: the residual of the check run
    std::string message;              // Refused: the refusal shown to the user

    static ProcedureOutcome solved(std::vector<OutputEntry> values, double residual) {
        ProcedureOutcome o;
        o.kind = Kind::Solved;
        o.values = std::move(values);
        o.residual = residual;
        return o;
    }
    static ProcedureOutcome refused(std::string message) {
        ProcedureOutcome o;
        o.kind = Kind::Refused;
        o.message = std::move(message);
        return o;
    }
    static ProcedureOutcome failed() { return ProcedureOutcome(); }
};

// The request's inputs by symbol, each coerced to its declared type.
using CoercedInputs = std::unordered_map<std::string, CoercedValue>;
// The procedure dispatcher of a model: key and inputs to an outcome.
using NativeSolveFn = std::function<ProcedureOutcome(std::string_view key, const CoercedInputs& inputs)>;

struct Figure;
struct FigureContext;
// The figure builder of a model: its own figures for a solved answer.
// It re-runs the capability through the context, which counts those runs.
using NativeFiguresFn = std::function<std::vector<Figure>(FigureContext& context)>;

// The identity of one Model record: a serial number that no other record
// shares. Every new record draws a fresh one, and so does every copy and
// every record assigned to, so that a cache keyed by it never mistakes a
// later record (even one at the same address) for an earlier one.
class ModelSerial {
public:
    ModelSerial() : value_(next()) {}
    ModelSerial(const ModelSerial&) : value_(next()) {}
    ModelSerial& operator=(const ModelSerial&) {
        value_ = next();
        return *this;
    }
    std::uint64_t value() const { return value_; }

private:
    static std::uint64_t next();
    std::uint64_t value_;
};

// A loaded model pack.
struct Model {
    std::string model;
    std::string distribution;
    std::string version;
    std::vector<RelationSpec> relations;
    std::vector<ProcedureSpec> procedures;
    std::vector<json::Value> forms;
    json::Value terms;
    std::unordered_map<std::string, KindSpec> kinds;
    std::unordered_map<std::string, std::pair<std::string, std::string>> labels;
    NativeSolveFn native_solve;
    NativeFiguresFn native_figures;
    ModelSerial serial;
};

// Parses a pack document into a Model with both native slots empty, or
// gives the error text of the first fault.
Result<Model, std::string> load_pack(std::string_view text);

// The first procedure whose key equals `key` byte for byte.
const ProcedureSpec* find_procedure(const std::vector<ProcedureSpec>& procedures, std::string_view key);

}  // namespace kz

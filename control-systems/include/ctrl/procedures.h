// The control model's procedures: the dispatcher from a procedure key and
// the request's coerced inputs to a compute function, the checked call that
// runs every procedure a second time, and the compute functions.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kz/figures.h"
#include "kz/pack.h"
#include "kz/py.h"

namespace ctrl {

// A compute function: the procedure's inputs in pack order, and its result
// dict or an error (a Value error is a refusal for the user).
using ComputeFn = kz::PyResult (*)(std::span<const kz::PyValue> inputs);

// The default of an optional input: a Float, None or a text.
struct InputDefault {
    enum class Kind { Float, None, Str };
    Kind kind = Kind::None;
    double number = 0.0;
    const char* text = "";
    kz::PyValue value() const;
};

struct ProcedureInput {
    const char* symbol;
    std::optional<InputDefault> default_value;  // present for optional inputs
};

// One procedure of the dispatcher's table, which is also its binding for
// the checked call: the compute function and the inputs read back.
struct ProcedureRow {
    const char* key;
    std::vector<ProcedureInput> inputs;
    ComputeFn compute;  // nullptr while the procedure is not built
    // The outputs whose value may be a float infinity that the procedure
    // means (a gain margin of a loop whose phase never reaches -180
    // degrees); an infinity or NaN anywhere else is an overflow.
    std::vector<std::string_view> infinite_outputs = {};
};

// The table's row for a key (exact bytes), or nullptr.
const ProcedureRow* find_procedure_row(std::string_view key);
// Every row, in key order.
const std::vector<ProcedureRow>& procedure_table();

// The model's solve slot.
kz::ProcedureOutcome dispatch_procedure(std::string_view key, const kz::CoercedInputs& inputs);
// Turns a first result into an outcome, running the check for a dict.
kz::ProcedureOutcome run_checked(const ProcedureRow& binding, kz::PyResult first, const kz::CoercedInputs& inputs);

}  // namespace ctrl

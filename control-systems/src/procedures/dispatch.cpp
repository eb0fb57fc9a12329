// The procedure dispatcher: from a procedure key and the request's coerced
// inputs to the procedure's compute function, with the defaults of optional
// inputs, and on to its checked call.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "group.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// Every procedure of the control model, merged from the groups, in key order.
std::vector<ProcedureRow> make_table() {
    std::vector<ProcedureRow> table;
    for (auto rows : {tf_models_rows, ss_lqr_rows, estimation_rows, ss_analysis_rows, stability_rows, second_order_rows,
                      time_response_rows, frequency_rows, pid_models_rows, discretization_rows}) {
        for (ProcedureRow& row : rows()) table.push_back(std::move(row));
    }
    std::sort(table.begin(), table.end(),
              [](const ProcedureRow& a, const ProcedureRow& b) { return std::string_view(a.key) < b.key; });
    return table;
}

}  // namespace

PyValue InputDefault::value() const {
    switch (kind) {
    case Kind::Float: return PyValue::from_float(number);
    case Kind::Str: return kz::new_str(text);
    case Kind::None: break;
    }
    return PyValue::none();
}

const std::vector<ProcedureRow>& procedure_table() {
    static const std::vector<ProcedureRow> table = make_table();
    return table;
}

const ProcedureRow* find_procedure_row(std::string_view key) {
    static const std::unordered_map<std::string_view, const ProcedureRow*> by_key = [] {
        std::unordered_map<std::string_view, const ProcedureRow*> m;
        for (const ProcedureRow& row : procedure_table()) m.emplace(row.key, &row);
        return m;
    }();
    auto it = by_key.find(key);
    return it == by_key.end() ? nullptr : it->second;
}

kz::ProcedureOutcome dispatch_procedure(std::string_view key, const kz::CoercedInputs& inputs) {
    const ProcedureRow* row = find_procedure_row(key);
    // A procedure whose compute function is not built yet answers as an
    // unknown key does.
    if (!row || !row->compute) return kz::ProcedureOutcome::failed();
    std::vector<PyValue> values;
    values.reserve(row->inputs.size());
    for (const ProcedureInput& in : row->inputs) {
        auto it = inputs.find(in.symbol);
        if (it != inputs.end()) {
            values.push_back(kz::coerced_to_value(it->second));
        } else if (in.default_value) {
            values.push_back(in.default_value->value());
        } else {
            return kz::ProcedureOutcome::failed();
        }
    }
    PyResult first = row->compute(values);
    return run_checked(*row, std::move(first), inputs);
}

}  // namespace ctrl

// State-space conversions and the continuous Riccati equation: realisations
// of a transfer function, the transfer function and DC gain of a state-space
// model, and the continuous and scalar linear-quadratic regulators.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> ss_lqr_rows() {
    return {
        {"ctrl_tf_to_ss", {req("num"), req("den")}, nullptr},
        {"ctrl_ss_to_tf", {req("A"), req("B"), req("C"), opt("D", f(0.0))}, nullptr},
        {"ctrl_ss_dc_gain", {req("A"), req("B"), req("C"), opt("D", f(0.0))}, nullptr},
        {"ctrl_lqr", {req("A"), req("B"), req("Q"), req("R")}, nullptr},
        {"ctrl_scalar_lqr", {req("a"), req("b"), req("q"), req("r")}, nullptr},
    };
}

}  // namespace ctrl

// Identification from step data, first-order and dead-time responses, the step
// response of a transfer function, limit theorems and error constants.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> time_response_rows() {
    return {
        {"ctrl_log_decrement", {req("x1"), req("xn"), req("n")}, nullptr},
        {"ctrl_identify_second_order", {req("y_peak"), req("y_final"), req("t_peak"), opt("A", f(1.0))}, nullptr},
        {"ctrl_fopdt_smith", {req("t28"), req("t63"), req("dy"), req("du")}, nullptr},
        {"ctrl_first_order_step", {req("K"), req("tau"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_first_order_specs", {req("K"), req("tau")}, nullptr},
        {"ctrl_fopdt_step", {req("K"), req("tau"), req("theta"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_closed_loop_first_order_p", {req("K"), req("tau"), req("Kp")}, nullptr},
        {"ctrl_step_response", {req("num"), req("den"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_initial_value_theorem", {req("num"), req("den")}, nullptr},
        {"ctrl_final_value_theorem", {req("num"), req("den")}, nullptr},
        {"ctrl_error_constants", {req("num"), req("den"), req("input"), opt("A", f(1.0))}, nullptr},
    };
}

}  // namespace ctrl

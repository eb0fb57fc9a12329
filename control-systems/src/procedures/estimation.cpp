// The discrete Riccati equation, Kalman filters and Lyapunov equations.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> estimation_rows() {
    return {
        {"ctrl_dlqr", {req("A"), req("B"), req("Q"), req("R")}, nullptr},
        {"ctrl_kalman_bucy", {req("A"), req("C"), req("W"), req("V")}, nullptr},
        {"ctrl_discrete_kalman_gain", {req("A"), req("C"), req("Q"), req("R")}, nullptr},
        {"ctrl_lyapunov", {req("A"), req("Q")}, nullptr},
        {"ctrl_discrete_lyapunov", {req("A"), req("Q")}, nullptr},
        {"ctrl_kalman_scalar_step", {req("x"), req("P"), req("a"), req("q"), req("r"), req("z")}, nullptr},
        {"ctrl_kalman_scalar_steady", {req("a"), req("c"), req("q"), req("r")}, nullptr},
    };
}

}  // namespace ctrl

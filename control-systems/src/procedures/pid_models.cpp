// Block-diagram connections, the Pade approximation, the DC motor model, PID
// tuning rules and PID forms.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> pid_models_rows() {
    return {
        {"ctrl_series_connection", {req("num1"), req("den1"), req("num2"), req("den2")}, nullptr},
        {"ctrl_parallel_connection", {req("num1"), req("den1"), req("num2"), req("den2")}, nullptr},
        {"ctrl_feedback_connection",
         {req("num_g"), req("den_g"), opt("num_h", none()), opt("den_h", none()), opt("sign", str("negative"))},
         nullptr},
        {"ctrl_pade", {req("theta"), req("n")}, nullptr},
        {"ctrl_dc_motor", {req("J"), req("b"), req("Kt"), req("R"), req("L")}, nullptr},
        {"ctrl_zn_ultimate", {req("Ku"), req("Pu"), req("controller")}, nullptr},
        {"ctrl_zn_reaction", {req("K"), req("L"), req("T"), req("controller")}, nullptr},
        {"ctrl_zn_from_plant", {req("num"), req("den"), req("controller")}, nullptr},
        {"ctrl_cohen_coon", {req("K"), req("tau"), req("theta"), req("controller")}, nullptr},
        {"ctrl_simc_pi", {req("K"), req("tau"), req("theta"), opt("tau_c", none())}, nullptr},
        {"ctrl_pid_standard_to_parallel", {req("Kp"), req("Ti"), req("Td")}, nullptr},
        {"ctrl_pid_parallel_to_standard", {req("Kp"), req("Ki"), req("Kd")}, nullptr},
        {"ctrl_pi_pole_placement", {req("K"), req("tau"), req("zeta"), req("wn")}, nullptr},
        {"ctrl_pid_closed_loop", {req("num"), req("den"), req("Kp"), opt("Ki", f(0.0)), opt("Kd", f(0.0))}, nullptr},
    };
}

}  // namespace ctrl

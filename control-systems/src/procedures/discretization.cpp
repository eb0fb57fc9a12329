// Discretization: substitutions, hold equivalents, pole mapping between s and
// z, and discrete-time systems.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> discretization_rows() {
    return {
        {"ctrl_tustin", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_tustin_prewarp", {req("num"), req("den"), req("T"), req("w")}, nullptr},
        {"ctrl_forward_euler", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_backward_euler", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_c2d_zoh", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_c2d_foh", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_zoh_first_order", {req("K"), req("tau"), req("T")}, nullptr},
        {"ctrl_s_to_z_pole", {req("s_re"), req("s_im"), req("T")}, nullptr},
        {"ctrl_z_to_s_pole", {req("z_re"), req("z_im"), req("T")}, nullptr},
        {"ctrl_discrete_step", {req("numz"), req("denz"), req("k"), opt("A", f(1.0))}, nullptr},
        {"ctrl_discrete_dc_gain", {req("num"), req("den"), opt("A", f(1.0))}, nullptr},
        {"ctrl_discrete_pid", {req("Kp"), req("Ki"), req("Kd"), req("T")}, nullptr},
    };
}

}  // namespace ctrl

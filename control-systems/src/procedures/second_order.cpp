// Second-order step responses and their specifications.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> second_order_rows() {
    return {
        {"ctrl_second_order_step", {req("zeta"), req("wn"), req("t"), opt("K", f(1.0))}, nullptr},
        {"ctrl_percent_overshoot", {req("zeta")}, nullptr},
        {"ctrl_peak_time", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_damping_from_overshoot", {req("OS")}, nullptr},
        {"ctrl_rise_time_second", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_true_settling_time", {req("zeta"), req("wn"), opt("band", f(0.02))}, nullptr},
        {"ctrl_settling_time", {req("zeta"), req("wn"), opt("band", f(0.02))}, nullptr},
        {"ctrl_specs_to_poles", {req("OS"), req("Ts")}, nullptr},
        {"ctrl_second_order_params", {req("den"), opt("K", none())}, nullptr},
        {"ctrl_second_order_from_poles", {req("sigma"), req("wd")}, nullptr},
        {"ctrl_mass_spring_damper", {req("m"), req("c"), req("k")}, nullptr},
    };
}

}  // namespace ctrl

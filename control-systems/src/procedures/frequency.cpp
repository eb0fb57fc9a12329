// Frequency response, norms, root locus and compensators.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> frequency_rows() {
    return {
        {"ctrl_first_order_freq", {req("K"), req("tau"), req("w")}, nullptr},
        {"ctrl_second_order_freq", {req("zeta"), req("wn"), req("w")}, nullptr},
        {"ctrl_resonant_peak", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_bandwidth_second", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_bode_point", {req("num"), req("den"), req("w")}, nullptr},
        {"ctrl_hinf_norm", {req("num"), req("den")}, nullptr},
        {"ctrl_h2_norm", {req("num"), req("den")}, nullptr},
        {"ctrl_bandwidth", {req("num"), req("den")}, nullptr},
        {"ctrl_locus_gain_at_point", {req("num"), req("den"), req("s_re"), req("s_im")}, nullptr},
        {"ctrl_locus_asymptotes", {req("num"), req("den")}, nullptr},
        {"ctrl_breakaway_points", {req("num"), req("den")}, nullptr},
        {"ctrl_departure_angle", {req("num"), req("den")}, nullptr},
        {"ctrl_arrival_angle", {req("num"), req("den")}, nullptr},
        {"ctrl_lead_max_phase", {req("z"), req("p")}, nullptr},
        {"ctrl_lead_design", {req("phi_max_deg"), req("w_m")}, nullptr},
        {"ctrl_lag_design", {req("beta"), req("w_c"), opt("ratio", f(10.0))}, nullptr},
    };
}

}  // namespace ctrl

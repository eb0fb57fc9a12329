// Stability tests: Routh-Hurwitz, stable gain range, Jury, pole stability,
// Nyquist, stability margins and the sensitivity peak.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> stability_rows() {
    return {
        {"ctrl_routh_hurwitz", {req("coefficients")}, nullptr},
        {"ctrl_stable_gain_range", {req("num"), req("den")}, nullptr},
        {"ctrl_jury_test", {req("coefficients")}, nullptr},
        {"ctrl_pole_stability", {req("den")}, nullptr},
        {"ctrl_nyquist", {req("num"), req("den"), opt("K", f(1.0))}, nullptr},
        {"ctrl_stability_margins", {req("num"), req("den")}, nullptr},
        {"ctrl_sensitivity_peak", {req("num"), req("den")}, nullptr},
    };
}

}  // namespace ctrl

// State-space analysis: eigenvalues, time responses, controllability,
// observability, Gramians and pole placement.
#include "ctrl/procedures/group.h"

namespace ctrl {

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults. A procedure whose compute function is nullptr is
// not built yet and answers as an internal error.
std::vector<ProcedureRow> ss_analysis_rows() {
    return {
        {"ctrl_ss_eigenvalues", {req("A")}, nullptr},
        {"ctrl_state_feedback_poles", {req("A"), req("B"), req("K")}, nullptr},
        {"ctrl_state_transition", {req("A"), req("t")}, nullptr},
        {"ctrl_ss_response", {req("A"), req("B"), req("x0"), req("u"), req("t")}, nullptr},
        {"ctrl_controllability", {req("A"), req("B")}, nullptr},
        {"ctrl_observability", {req("A"), req("C")}, nullptr},
        {"ctrl_ackermann", {req("A"), req("B"), req("alpha")}, nullptr},
        {"ctrl_deadbeat_gain", {req("A"), req("B")}, nullptr},
        {"ctrl_observer_gain", {req("A"), req("C"), req("alpha")}, nullptr},
        {"ctrl_ctrb_gramian", {req("A"), req("B")}, nullptr},
        {"ctrl_obsv_gramian", {req("A"), req("C")}, nullptr},
    };
}

}  // namespace ctrl

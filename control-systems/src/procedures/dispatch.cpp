// The procedure dispatcher: from a procedure key and the request's coerced
// inputs to the procedure's compute function, with the defaults of optional
// inputs, and on to its checked call.
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "../procedures.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

template <class F>
struct Arity;
template <class R, class... A>
struct Arity<R (*)(A...)> : std::integral_constant<std::size_t, sizeof...(A)> {};

template <auto F, std::size_t... I>
PyResult call_at(std::span<const PyValue> a, std::index_sequence<I...>) {
    return F(a[I]...);
}

// Calls a compute function that takes its inputs as separate arguments.
template <auto F>
PyResult call(std::span<const PyValue> a) {
    constexpr std::size_t n = Arity<decltype(F)>::value;
    if (a.size() != n) return kz::type_error("a procedure received the wrong number of inputs");
    return call_at<F>(a, std::make_index_sequence<n>{});
}

ProcedureInput req(const char* symbol) { return {symbol, std::nullopt}; }
ProcedureInput opt(const char* symbol, InputDefault d) { return {symbol, d}; }
InputDefault f(double x) { return {InputDefault::Kind::Float, x, ""}; }
InputDefault none() { return {InputDefault::Kind::None, 0.0, ""}; }
InputDefault str(const char* s) { return {InputDefault::Kind::Str, 0.0, s}; }

// Every procedure of the control model, in key order: its inputs in pack
// order (optional ones with their defaults) and its compute function.
std::vector<ProcedureRow> make_table() {
    return {
        {"ctrl_ackermann", {req("A"), req("B"), req("alpha")}, nullptr},
        {"ctrl_arrival_angle", {req("num"), req("den")}, nullptr},
        {"ctrl_backward_euler", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_bandwidth", {req("num"), req("den")}, nullptr},
        {"ctrl_bandwidth_second", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_bode_point", {req("num"), req("den"), req("w")}, nullptr},
        {"ctrl_breakaway_points", {req("num"), req("den")}, nullptr},
        {"ctrl_c2d_foh", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_c2d_zoh", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_closed_loop_first_order_p", {req("K"), req("tau"), req("Kp")}, nullptr},
        {"ctrl_cohen_coon", {req("K"), req("tau"), req("theta"), req("controller")}, nullptr},
        {"ctrl_controllability", {req("A"), req("B")}, nullptr},
        {"ctrl_ctrb_gramian", {req("A"), req("B")}, nullptr},
        {"ctrl_damping_from_overshoot", {req("OS")}, nullptr},
        {"ctrl_dc_gain", {req("num"), req("den"), opt("A", f(1.0))}, &call<compute_ctrl_dc_gain>},
        {"ctrl_dc_motor", {req("J"), req("b"), req("Kt"), req("R"), req("L")}, nullptr},
        {"ctrl_deadbeat_gain", {req("A"), req("B")}, nullptr},
        {"ctrl_departure_angle", {req("num"), req("den")}, nullptr},
        {"ctrl_discrete_dc_gain", {req("num"), req("den"), opt("A", f(1.0))}, nullptr},
        {"ctrl_discrete_kalman_gain", {req("A"), req("C"), req("Q"), req("R")}, nullptr},
        {"ctrl_discrete_lyapunov", {req("A"), req("Q")}, nullptr},
        {"ctrl_discrete_pid", {req("Kp"), req("Ki"), req("Kd"), req("T")}, nullptr},
        {"ctrl_discrete_step", {req("numz"), req("denz"), req("k"), opt("A", f(1.0))}, nullptr},
        {"ctrl_dlqr", {req("A"), req("B"), req("Q"), req("R")}, nullptr},
        {"ctrl_error_constants", {req("num"), req("den"), req("input"), opt("A", f(1.0))}, nullptr},
        {"ctrl_feedback_connection", {req("num_g"), req("den_g"), opt("num_h", none()), opt("den_h", none()), opt("sign", str("negative"))}, nullptr},
        {"ctrl_final_value_theorem", {req("num"), req("den")}, nullptr},
        {"ctrl_first_order_freq", {req("K"), req("tau"), req("w")}, nullptr},
        {"ctrl_first_order_specs", {req("K"), req("tau")}, nullptr},
        {"ctrl_first_order_step", {req("K"), req("tau"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_fopdt_smith", {req("t28"), req("t63"), req("dy"), req("du")}, nullptr},
        {"ctrl_fopdt_step", {req("K"), req("tau"), req("theta"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_forward_euler", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_h2_norm", {req("num"), req("den")}, nullptr},
        {"ctrl_hinf_norm", {req("num"), req("den")}, nullptr},
        {"ctrl_identify_second_order", {req("y_peak"), req("y_final"), req("t_peak"), opt("A", f(1.0))}, nullptr},
        {"ctrl_initial_value_theorem", {req("num"), req("den")}, nullptr},
        {"ctrl_jury_test", {req("coefficients")}, nullptr},
        {"ctrl_kalman_bucy", {req("A"), req("C"), req("W"), req("V")}, nullptr},
        {"ctrl_kalman_scalar_steady", {req("a"), req("c"), req("q"), req("r")}, nullptr},
        {"ctrl_kalman_scalar_step", {req("x"), req("P"), req("a"), req("q"), req("r"), req("z")}, nullptr},
        {"ctrl_lag_design", {req("beta"), req("w_c"), opt("ratio", f(10.0))}, nullptr},
        {"ctrl_lead_design", {req("phi_max_deg"), req("w_m")}, nullptr},
        {"ctrl_lead_max_phase", {req("z"), req("p")}, nullptr},
        {"ctrl_locus_asymptotes", {req("num"), req("den")}, nullptr},
        {"ctrl_locus_gain_at_point", {req("num"), req("den"), req("s_re"), req("s_im")}, nullptr},
        {"ctrl_log_decrement", {req("x1"), req("xn"), req("n")}, nullptr},
        {"ctrl_lqr", {req("A"), req("B"), req("Q"), req("R")}, nullptr},
        {"ctrl_lyapunov", {req("A"), req("Q")}, nullptr},
        {"ctrl_mass_spring_damper", {req("m"), req("c"), req("k")}, nullptr},
        {"ctrl_nyquist", {req("num"), req("den"), opt("K", f(1.0))}, nullptr},
        {"ctrl_observability", {req("A"), req("C")}, nullptr},
        {"ctrl_observer_gain", {req("A"), req("C"), req("alpha")}, nullptr},
        {"ctrl_obsv_gramian", {req("A"), req("C")}, nullptr},
        {"ctrl_pade", {req("theta"), req("n")}, nullptr},
        {"ctrl_parallel_connection", {req("num1"), req("den1"), req("num2"), req("den2")}, nullptr},
        {"ctrl_peak_time", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_percent_overshoot", {req("zeta")}, nullptr},
        {"ctrl_pi_pole_placement", {req("K"), req("tau"), req("zeta"), req("wn")}, nullptr},
        {"ctrl_pid_closed_loop", {req("num"), req("den"), req("Kp"), opt("Ki", f(0.0)), opt("Kd", f(0.0))}, nullptr},
        {"ctrl_pid_parallel_to_standard", {req("Kp"), req("Ki"), req("Kd")}, nullptr},
        {"ctrl_pid_standard_to_parallel", {req("Kp"), req("Ti"), req("Td")}, nullptr},
        {"ctrl_pole_stability", {req("den")}, nullptr},
        {"ctrl_poles_zeros", {req("num"), req("den")}, &call<compute_ctrl_poles_zeros>},
        {"ctrl_resonant_peak", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_rise_time_second", {req("zeta"), req("wn")}, nullptr},
        {"ctrl_routh_hurwitz", {req("coefficients")}, nullptr},
        {"ctrl_s_to_z_pole", {req("s_re"), req("s_im"), req("T")}, nullptr},
        {"ctrl_scalar_lqr", {req("a"), req("b"), req("q"), req("r")}, nullptr},
        {"ctrl_second_order_freq", {req("zeta"), req("wn"), req("w")}, nullptr},
        {"ctrl_second_order_from_poles", {req("sigma"), req("wd")}, nullptr},
        {"ctrl_second_order_params", {req("den"), opt("K", none())}, nullptr},
        {"ctrl_second_order_step", {req("zeta"), req("wn"), req("t"), opt("K", f(1.0))}, nullptr},
        {"ctrl_sensitivity_peak", {req("num"), req("den")}, nullptr},
        {"ctrl_series_connection", {req("num1"), req("den1"), req("num2"), req("den2")}, nullptr},
        {"ctrl_settling_time", {req("zeta"), req("wn"), opt("band", f(0.02))}, nullptr},
        {"ctrl_simc_pi", {req("K"), req("tau"), req("theta"), opt("tau_c", none())}, nullptr},
        {"ctrl_specs_to_poles", {req("OS"), req("Ts")}, nullptr},
        {"ctrl_ss_dc_gain", {req("A"), req("B"), req("C"), opt("D", f(0.0))}, nullptr},
        {"ctrl_ss_eigenvalues", {req("A")}, nullptr},
        {"ctrl_ss_response", {req("A"), req("B"), req("x0"), req("u"), req("t")}, nullptr},
        {"ctrl_ss_to_tf", {req("A"), req("B"), req("C"), opt("D", f(0.0))}, nullptr},
        {"ctrl_stability_margins", {req("num"), req("den")}, nullptr},
        {"ctrl_stable_gain_range", {req("num"), req("den")}, nullptr},
        {"ctrl_state_feedback_poles", {req("A"), req("B"), req("K")}, nullptr},
        {"ctrl_state_transition", {req("A"), req("t")}, nullptr},
        {"ctrl_step_response", {req("num"), req("den"), req("t"), opt("A", f(1.0))}, nullptr},
        {"ctrl_tf_evaluate", {req("num"), req("den"), req("s_re"), req("s_im")}, &call<compute_ctrl_tf_evaluate>},
        {"ctrl_tf_to_ss", {req("num"), req("den")}, nullptr},
        {"ctrl_true_settling_time", {req("zeta"), req("wn"), opt("band", f(0.02))}, nullptr},
        {"ctrl_tustin", {req("num"), req("den"), req("T")}, nullptr},
        {"ctrl_tustin_prewarp", {req("num"), req("den"), req("T"), req("w")}, nullptr},
        {"ctrl_z_to_s_pole", {req("z_re"), req("z_im"), req("T")}, nullptr},
        {"ctrl_zn_from_plant", {req("num"), req("den"), req("controller")}, nullptr},
        {"ctrl_zn_reaction", {req("K"), req("L"), req("T"), req("controller")}, nullptr},
        {"ctrl_zn_ultimate", {req("Ku"), req("Pu"), req("controller")}, nullptr},
        {"ctrl_zoh_first_order", {req("K"), req("tau"), req("T")}, nullptr},
    };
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

std::vector<kz::Figure> procedure_figures(const kz::FigureContext&) {
    // The control model's own figures are not built yet.
    return {};
}

}  // namespace ctrl

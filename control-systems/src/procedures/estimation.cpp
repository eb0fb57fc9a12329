// The discrete Riccati equation, Kalman filters and Lyapunov equations: the
// discrete LQR, the steady-state Kalman-Bucy and discrete Kalman gains by
// the dual regulator problems, the continuous and discrete Lyapunov
// equations in exact fractions, and the scalar Kalman filter.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "ctrl/riccati.h"
#include "group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// ---- Shared steps ------------------------------------------------------------------

// A validated state matrix and a validated symmetric matrix of its order,
// as the tuple (A, Q) of float matrices.
PyResult checked_lyapunov_inputs(const PyValue& a_in, const PyValue& q_in) {
    KZ_TRY(PyValue validated, check_state_space(a_in, PyValue(), PyValue(), PyValue()));
    KZ_TRY(PyValue a, item(validated, 0));
    KZ_TRY(PyValue q, check_matrix(q_in, S("Q"), I(6)));
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(std::int64_t q_rows, length_of(q));
    KZ_CHECK(require(q_rows == n, "Q must be n x n"));
    KZ_CHECK(check_symmetric(q, S("Q")));
    return kz::new_tuple({a, q});
}

// The answer of both Lyapunov procedures from the exact solution P: each
// entry rounded to 12 significant digits, and whether the exact P is
// positive definite.
PyResult lyapunov_answer(const PyValue& p) {
    KZ_TRY(std::vector<PyValue> rows, kz::value_to_vec(p));
    std::vector<PyValue> rounded_rows;
    rounded_rows.reserve(rows.size());
    for (const PyValue& row : rows) {
        KZ_TRY(std::vector<PyValue> entries, kz::value_to_vec(row));
        std::vector<PyValue> rounded;
        rounded.reserve(entries.size());
        for (const PyValue& x : entries) {
            KZ_TRY(PyValue f, kz::value_float(x));
            KZ_CHECK(require(std::isfinite(f.as_float()), kBeyondFloatRange));
            KZ_TRY(PyValue r, round12(f));
            rounded.push_back(std::move(r));
        }
        rounded_rows.push_back(kz::new_list(std::move(rounded)));
    }
    KZ_TRY(PyValue definite, is_positive_definite(p));
    return make_dict({{"P", kz::new_list(std::move(rounded_rows))}, {"positive_definite", definite}});
}

// The validated inputs of a steady-state Kalman filter, in the order the
// refusals are given: the model (A, C), the process-noise covariance under
// `cov_name` (square, of A's order, symmetric, positive definite), the
// measurement-noise variance under `var_name`, and observability of (A, C).
// Returns the tuple (A, C, W, V).
PyResult checked_filter_inputs(const PyValue& a_in, const PyValue& c_in, const PyValue& w_in, const PyValue& v_in,
                               const char* cov_name, const char* var_name, const char* size_refusal,
                               const char* definite_refusal) {
    KZ_TRY(PyValue model, check_state_space(a_in, PyValue(), c_in, PyValue()));
    KZ_TRY(PyValue a, item(model, 0));
    KZ_TRY(PyValue c, item(model, 1));
    KZ_TRY(PyValue w, check_matrix(w_in, S(cov_name), I(6)));
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(std::int64_t w_rows, length_of(w));
    KZ_CHECK(require(w_rows == n, size_refusal));
    KZ_CHECK(check_symmetric(w, S(cov_name)));
    KZ_TRY(bool definite, has_positive_leading_minors(w));
    KZ_CHECK(require(definite, definite_refusal));
    KZ_TRY(PyValue v, check_positive(v_in, S(var_name)));

    // Observability of (A, C) is controllability of the dual pair (A^T, C^T):
    // the rank of [C^T, A^T C^T, ..., (A^T)^(n-1) C^T], decided exactly.
    KZ_TRY(PyValue at, mat_transpose(a));
    KZ_TRY(bool observable, is_controllable_pair(at, c));
    KZ_CHECK(require(observable, "(A, C) must be observable"));
    return kz::new_tuple({a, c, w, v});
}

// ---- Discrete LQR ----------------------------------------------------------------------

PyResult compute_ctrl_dlqr(const PyValue& a_in, const PyValue& b_in, const PyValue& q_in, const PyValue& r_in) {
    KZ_TRY(PyValue checked, check_lqr_inputs(a_in, b_in, q_in, r_in));
    KZ_TRY(PyValue a, item(checked, 0));
    KZ_TRY(PyValue b, item(checked, 1));
    KZ_TRY(PyValue q, item(checked, 2));
    KZ_TRY(PyValue r, item(checked, 3));
    KZ_TRY(PyValue solution, hewer_iteration(a, b, q, r));
    KZ_TRY(PyValue p, item(solution, 0));
    KZ_TRY(PyValue k, item(solution, 1));
    KZ_CHECK(finite_record(p));
    KZ_CHECK(finite_record(k));
    // hewer_iteration answers only with the stabilising solution, whose
    // closed loop has every pole inside the unit circle.
    KZ_TRY(PyValue poles, closed_loop_poles(a, b, k));
    // A pole that shows on the unit circle: the closed loop lies closer to
    // it than the doubles resolve (a weight R beyond about 1e50), where the
    // gain's digits are no longer right.
    for (const PyValue& pole : poles.items()) {
        KZ_TRY(PyValue size, kz::value_abs(pole));
        KZ_TRY(bool inside, kz::value_lt(size, I(1)));
        KZ_CHECK(require(inside, kBeyondFloatRange));
    }
    KZ_TRY(PyValue k_out, clean_output(k));
    KZ_TRY(PyValue p_out, clean_output(p));
    return make_dict({{"K", k_out}, {"P", p_out}, {"poles", poles}});
}

// ---- Kalman filters --------------------------------------------------------------------

PyResult compute_ctrl_kalman_bucy(const PyValue& a_in, const PyValue& c_in, const PyValue& w_in, const PyValue& v_in) {
    KZ_TRY(PyValue checked,
           checked_filter_inputs(a_in, c_in, w_in, v_in, "W", "V", "W must be n x n", "W must be positive definite"));
    KZ_TRY(PyValue a, item(checked, 0));
    KZ_TRY(PyValue c, item(checked, 1));
    KZ_TRY(PyValue w, item(checked, 2));
    KZ_TRY(PyValue v, item(checked, 3));
    // The filter's Riccati equation A P + P A^T - P C^T C P / V + W = 0 is the
    // regulator equation of the dual (A^T, C^T, W, V); the dual gain is L^T.
    KZ_TRY(PyValue at, mat_transpose(a));
    KZ_TRY(PyValue solution, newton_kleinman(at, c, w, v));
    KZ_TRY(PyValue p, item(solution, 0));
    KZ_TRY(PyValue l, item(solution, 1));
    KZ_CHECK(finite_record(p));
    KZ_CHECK(finite_record(l));
    // newton_kleinman answers only with the stabilising solution, whose
    // estimator A - L C has every eigenvalue in the open left half plane;
    // A^T - C^T L^T is its transpose.
    KZ_TRY(PyValue l_out, clean_output(l));
    KZ_TRY(PyValue p_out, clean_output(p));
    KZ_TRY(PyValue poles, closed_loop_poles(at, c, l));
    return make_dict({{"L", l_out}, {"P", p_out}, {"poles", poles}});
}

PyResult compute_ctrl_discrete_kalman_gain(const PyValue& a_in, const PyValue& c_in, const PyValue& q_in,
                                           const PyValue& r_in) {
    KZ_TRY(PyValue checked,
           checked_filter_inputs(a_in, c_in, q_in, r_in, "Q", "R", "Q must be n x n", "Q must be positive definite"));
    KZ_TRY(PyValue a, item(checked, 0));
    KZ_TRY(PyValue c, item(checked, 1));
    KZ_TRY(PyValue q, item(checked, 2));
    KZ_TRY(PyValue r, item(checked, 3));
    // The prior covariance is the stabilising solution of the regulator
    // equation of the dual (A^T, C^T, Q, R); the dual's gain is not the
    // filter gain.
    KZ_TRY(PyValue at, mat_transpose(a));
    KZ_TRY(PyValue solution, hewer_iteration(at, c, q, r));
    KZ_TRY(PyValue p, item(solution, 0));
    KZ_CHECK(finite_record(p));
    KZ_TRY(std::int64_t n, length_of(a));

    // The measurement-update gain K = P C^T / (C P C^T + R).
    std::vector<PyValue> pc;
    pc.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        std::vector<PyValue> terms;
        terms.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue pij, item_at(p, i, j));
            KZ_TRY(PyValue cj, item_at(c, j));
            KZ_TRY(PyValue term, kz::value_mul(pij, cj));
            terms.push_back(std::move(term));
        }
        KZ_TRY(PyValue pci, list_sum(std::move(terms)));
        pc.push_back(std::move(pci));
    }
    std::vector<PyValue> cpc_terms;
    cpc_terms.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue ci, item_at(c, i));
        KZ_TRY(PyValue term, kz::value_mul(ci, pc[static_cast<std::size_t>(i)]));
        cpc_terms.push_back(std::move(term));
    }
    KZ_TRY(PyValue cpc, list_sum(std::move(cpc_terms)));
    KZ_TRY(PyValue innovation, kz::value_add(r, cpc));
    std::vector<PyValue> k;
    k.reserve(static_cast<std::size_t>(n));
    for (const PyValue& pci : pc) {
        KZ_TRY(PyValue ki, kz::value_truediv(pci, innovation));
        k.push_back(std::move(ki));
    }
    KZ_TRY(PyValue k_out, clean_output(kz::new_list(std::move(k))));
    KZ_TRY(PyValue p_out, clean_output(p));
    return make_dict({{"K", k_out}, {"P_prior", p_out}});
}

// ---- Lyapunov equations ------------------------------------------------------------------

PyResult compute_ctrl_lyapunov(const PyValue& a_in, const PyValue& q_in) {
    KZ_TRY(PyValue checked, checked_lyapunov_inputs(a_in, q_in));
    KZ_TRY(PyValue a, item(checked, 0));
    KZ_TRY(PyValue q, item(checked, 1));
    // Stability by the Routh test on the exact characteristic polynomial.
    KZ_TRY(PyValue stable, is_stable_matrix(a));
    KZ_CHECK(require(kz::value_truthy(stable), "A must be stable (every eigenvalue in the left half plane)"));
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue q_exact, to_fraction_matrix(q));
    KZ_TRY(PyValue p, lyapunov_solve(a_exact, q_exact, PyValue::from_bool(true)));
    return lyapunov_answer(p);
}

PyResult compute_ctrl_discrete_lyapunov(const PyValue& a_in, const PyValue& q_in) {
    KZ_TRY(PyValue checked, checked_lyapunov_inputs(a_in, q_in));
    KZ_TRY(PyValue a, item(checked, 0));
    KZ_TRY(PyValue q, item(checked, 1));
    // Every eigenvalue strictly inside the unit circle, by the Schur-Cohn
    // test on the exact characteristic polynomial: the moduli of computed
    // roots, or of the roots of the coefficients rounded to floats, can put
    // an eigenvalue on the circle inside it.
    KZ_TRY(PyValue exact_a, to_fraction_matrix(a));
    KZ_TRY(PyValue poly, char_poly(exact_a));
    KZ_TRY(PyValue coeffs, item(poly, 0));
    KZ_TRY(SchurVerdict verdict, schur_cohn(coeffs.items()));
    KZ_CHECK(require(verdict == SchurVerdict::Inside, "A must be stable (every eigenvalue inside the unit circle)"));
    KZ_TRY(PyValue q_exact, to_fraction_matrix(q));
    KZ_TRY(PyValue p, discrete_lyapunov_solve(exact_a, q_exact, PyValue::from_bool(true)));
    return lyapunov_answer(p);
}

// ---- Scalar Kalman filter ------------------------------------------------------------------

// Whether every nonzero magnitude lies in [1e-50, 1e50]. For such inputs no
// intermediate of the scalar filter formulas leaves the normal double range.
// Beyond it a product of a few inputs can overflow or underflow although the
// result itself is an ordinary number, so those inputs run the same formulas
// in long double, whose exponent range holds any such product.
bool moderate_magnitudes(std::initializer_list<double> xs) {
    for (double x : xs) {
        const double m = std::fabs(x);
        if (m != 0.0 && (m < 1e-50 || m > 1e50)) return false;
    }
    return true;
}

PyResult compute_ctrl_kalman_scalar_step(const PyValue& x_in, const PyValue& p_in, const PyValue& a_in,
                                         const PyValue& q_in, const PyValue& r_in, const PyValue& z_in) {
    KZ_TRY(PyValue x, check_finite(x_in, S("x")));
    KZ_TRY(PyValue p, check_nonnegative(p_in, S("P")));
    KZ_TRY(PyValue a, check_finite(a_in, S("a")));
    KZ_TRY(PyValue q, check_nonnegative(q_in, S("q")));
    KZ_TRY(PyValue r, check_positive(r_in, S("r")));
    KZ_TRY(PyValue z, check_finite(z_in, S("z")));

    if (!moderate_magnitudes({x.as_float(), p.as_float(), a.as_float(), q.as_float(), r.as_float(), z.as_float()})) {
        const long double xw = x.as_float(), pw = p.as_float(), aw = a.as_float();
        const long double qw = q.as_float(), rw = r.as_float(), zw = z.as_float();
        const long double x_pred = aw * xw;
        const long double p_pred = aw * aw * pw + qw;
        KZ_CHECK(require(0 < p_pred, "the predicted variance is zero"));
        const long double total = p_pred + rw;
        const long double gain = p_pred / total;
        return wide_answer({{"x_pred", x_pred},
                            {"P_pred", p_pred},
                            {"gain", gain},
                            {"x_post", rw / total * x_pred + gain * zw},
                            {"P_post", rw / total * p_pred}});
    }

    // Predict.
    KZ_TRY(PyValue x_pred, kz::value_mul(a, x));
    KZ_TRY(PyValue aa, kz::value_mul(a, a));
    KZ_TRY(PyValue aap, kz::value_mul(aa, p));
    KZ_TRY(PyValue p_pred, kz::value_add(aap, q));
    KZ_TRY(bool spread, kz::value_lt(I(0), p_pred));
    KZ_CHECK(require(spread, "the predicted variance is zero"));

    // Update with the measurement z. The share of the prediction that the
    // update keeps, 1 - gain, is formed as r / (P_pred + r), and the new
    // estimate as the weighted mean (1 - gain) x_pred + gain z: with a gain
    // close to 1, both 1 - gain and x_pred + gain (z - x_pred) would cancel
    // away the digits that matter.
    KZ_TRY(PyValue total, kz::value_add(p_pred, r));
    KZ_TRY(PyValue gain, kz::value_truediv(p_pred, total));
    KZ_TRY(PyValue kept, kz::value_truediv(r, total));
    KZ_TRY(PyValue kept_x, kz::value_mul(kept, x_pred));
    KZ_TRY(PyValue gain_z, kz::value_mul(gain, z));
    KZ_TRY(PyValue x_post, kz::value_add(kept_x, gain_z));
    KZ_TRY(PyValue p_post, kz::value_mul(kept, p_pred));
    KZ_TRY(PyValue result,
           make_dict({{"x_pred", x_pred}, {"P_pred", p_pred}, {"gain", gain}, {"x_post", x_post}, {"P_post", p_post}}));
    return clean_output(result);
}

PyResult compute_ctrl_kalman_scalar_steady(const PyValue& a_in, const PyValue& c_in, const PyValue& q_in,
                                           const PyValue& r_in) {
    KZ_TRY(PyValue a, check_finite(a_in, S("a")));
    KZ_TRY(PyValue c, check_finite(c_in, S("c")));
    KZ_TRY(PyValue q, check_positive(q_in, S("q")));
    KZ_TRY(PyValue r, check_positive(r_in, S("r")));
    KZ_CHECK(require(!kz::value_eq(c, I(0)), "c must not be zero"));

    // The prior variance is the positive root of c^2 P^2 + b P - q r = 0,
    // taken in the form without cancellation for the sign of b. Its linear
    // coefficient b = r (1 - a^2) - q c^2 is formed with (1 - a)(1 + a),
    // which keeps its digits for a close to 1 where r - a^2 r would lose
    // them. The share
    // that the update keeps, 1 - gain c, is r / (c^2 P + r), formed directly
    // because a gain c close to 1 would cancel every digit of it.
    if (!moderate_magnitudes({a.as_float(), c.as_float(), q.as_float(), r.as_float()})) {
        const long double aw = a.as_float(), cw = c.as_float(), qw = q.as_float(), rw = r.as_float();
        const long double b = rw * ((1 - aw) * (1 + aw)) - qw * cw * cw;
        const long double s = std::sqrt(b * b + 4 * cw * cw * qw * rw);
        const long double p = 0 < b ? 2 * qw * rw / (b + s) : (s - b) / (2 * cw * cw);
        const long double innovation = cw * cw * p + rw;
        return wide_answer({{"P_prior", p}, {"gain", p * cw / innovation}, {"P_post", rw / innovation * p}});
    }

    KZ_TRY(PyValue one_minus_a, kz::value_sub(I(1), a));
    KZ_TRY(PyValue one_plus_a, kz::value_add(I(1), a));
    KZ_TRY(PyValue stable_part, kz::value_mul(one_minus_a, one_plus_a));
    KZ_TRY(PyValue r_part, kz::value_mul(r, stable_part));
    KZ_TRY(PyValue qc, kz::value_mul(q, c));
    KZ_TRY(PyValue qcc, kz::value_mul(qc, c));
    KZ_TRY(PyValue b, kz::value_sub(r_part, qcc));
    KZ_TRY(PyValue bb, kz::value_mul(b, b));
    KZ_TRY(PyValue c4, kz::value_mul(I(4), c));
    KZ_TRY(PyValue c4c, kz::value_mul(c4, c));
    KZ_TRY(PyValue c4cq, kz::value_mul(c4c, q));
    KZ_TRY(PyValue c4cqr, kz::value_mul(c4cq, r));
    KZ_TRY(PyValue d, kz::value_add(bb, c4cqr));
    KZ_TRY(PyValue s, kz::math_call(kz::MathFn::Sqrt, d));
    KZ_TRY(bool b_positive, kz::value_lt(I(0), b));
    PyValue p;
    if (b_positive) {
        KZ_TRY(PyValue q2, kz::value_mul(I(2), q));
        KZ_TRY(PyValue q2r, kz::value_mul(q2, r));
        KZ_TRY(PyValue sum, kz::value_add(b, s));
        KZ_TRY(p, kz::value_truediv(q2r, sum));
    } else {
        KZ_TRY(PyValue diff, kz::value_sub(s, b));
        KZ_TRY(PyValue c2, kz::value_mul(I(2), c));
        KZ_TRY(PyValue c2c, kz::value_mul(c2, c));
        KZ_TRY(p, kz::value_truediv(diff, c2c));
    }
    KZ_TRY(PyValue pc, kz::value_mul(p, c));
    KZ_TRY(PyValue cc, kz::value_mul(c, c));
    KZ_TRY(PyValue ccp, kz::value_mul(cc, p));
    KZ_TRY(PyValue innovation, kz::value_add(ccp, r));
    KZ_TRY(PyValue gain, kz::value_truediv(pc, innovation));
    KZ_TRY(PyValue kept, kz::value_truediv(r, innovation));
    KZ_TRY(PyValue p_post, kz::value_mul(kept, p));
    KZ_TRY(PyValue result, make_dict({{"P_prior", p}, {"gain", gain}, {"P_post", p_post}}));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> estimation_rows() {
    return {
        {"ctrl_dlqr", {req("A"), req("B"), req("Q"), req("R")}, &call<compute_ctrl_dlqr>},
        {"ctrl_kalman_bucy", {req("A"), req("C"), req("W"), req("V")}, &call<compute_ctrl_kalman_bucy>},
        {"ctrl_discrete_kalman_gain",
         {req("A"), req("C"), req("Q"), req("R")},
         &call<compute_ctrl_discrete_kalman_gain>},
        {"ctrl_lyapunov", {req("A"), req("Q")}, &call<compute_ctrl_lyapunov>},
        {"ctrl_discrete_lyapunov", {req("A"), req("Q")}, &call<compute_ctrl_discrete_lyapunov>},
        {"ctrl_kalman_scalar_step",
         {req("x"), req("P"), req("a"), req("q"), req("r"), req("z")},
         &call<compute_ctrl_kalman_scalar_step>},
        {"ctrl_kalman_scalar_steady",
         {req("a"), req("c"), req("q"), req("r")},
         &call<compute_ctrl_kalman_scalar_steady>},
    };
}

}  // namespace ctrl

// State-space analysis: eigenvalues, time responses, controllability,
// observability, Gramians and pole placement.
//
// Structural answers (characteristic polynomials, ranks, determinants,
// Gramians, pole-placement gains) are computed on exact Fractions of the
// float inputs and rounded only when reported; the time responses run in
// floats through the matrix exponential.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "group.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

const PyValue kNone = PyValue::none();

// The observer gain's refusal for a pair (A, C) whose dual pair cannot be
// placed.
constexpr const char* kDualNotPlaceable = "(A, C) is not observable: the observer poles cannot all be placed";

// The validated A (first entry of check_state_space's list) and its order.
struct StateMatrix {
    PyValue a;
    std::int64_t n = 0;
};

// ---- Reporting ---------------------------------------------------------------

// round12(float(x)) for one exact or float number. A value beyond the float
// range is refused rather than reaching the answer as an infinity.
PyResult report_number(const PyValue& x) {
    PyResult f = kz::value_float(x);
    if (!f.ok() && f.error().kind != kz::ErrorKind::Overflow) return f;
    KZ_CHECK(require(f.ok() && std::isfinite(f.value().as_float()), kBeyondFloatRange));
    return round12(f.value());
}

// A new list with every entry reported as round12(float(x)).
PyResult report_vector(const PyValue& v) {
    std::vector<PyValue> out;
    out.reserve(v.items().size());
    for (const PyValue& x : v.items()) {
        KZ_TRY(PyValue r, report_number(x));
        out.push_back(std::move(r));
    }
    return kz::new_list(std::move(out));
}

// A new matrix (list of rows) with every entry reported as round12(float(x)).
PyResult report_matrix(const PyValue& m) {
    std::vector<PyValue> rows;
    rows.reserve(m.items().size());
    for (const PyValue& row : m.items()) {
        KZ_TRY(PyValue r, report_vector(row));
        rows.push_back(std::move(r));
    }
    return kz::new_list(std::move(rows));
}

// ---- Poles of an exact matrix -----------------------------------------------------

struct Poles {
    PyValue char_poly;      // the monic coefficients of det(sI - M) as rounded floats
    PyValue roots;          // coeffs_roots of the float coefficients
    PyValue max_real_part;  // the largest real part of the rounded roots
    bool stable = false;    // every root strictly in the left half plane
};

// The characteristic polynomial of an exact matrix, its roots and the
// stability verdict. The roots are those of the exact polynomial: rounding
// its coefficients to floats can move clustered eigenvalues of a perfectly
// conditioned matrix far. The verdict is the Routh test on the exact
// coefficients: computed roots of a cluster near the imaginary axis can land
// on its wrong side, and rounding the coefficients to floats can move an
// imaginary pair into the left half plane.
kz::Result<Poles> poles_of(const PyValue& exact) {
    KZ_TRY(PyValue poly, char_poly(exact));
    const PyValue coefficients = poly.items()[0];
    KZ_TRY(PyValue cp, to_floats(coefficients));
    // A coefficient beyond the float range is no answer to report.
    KZ_CHECK(finite_record(cp));
    KZ_TRY(PyValue roots, exact_coeffs_roots(coefficients));

    std::vector<PyValue> real_parts;
    real_parts.reserve(roots.items().size());
    for (const PyValue& r : roots.items()) {
        KZ_TRY(PyValue z, kz::complex_new(std::span<const PyValue>(&r, 1)));
        KZ_TRY(PyValue re, kz::value_real(z));
        real_parts.push_back(std::move(re));
    }
    const PyValue all = kz::new_list(std::move(real_parts));
    KZ_TRY(PyValue largest, kz::builtin_min_max(std::span<const PyValue>(&all, 1), true));
    KZ_TRY(PyValue hurwitz, is_hurwitz_exact(coefficients));

    Poles p;
    KZ_TRY(p.char_poly, report_vector(cp));
    p.roots = std::move(roots);
    KZ_TRY(p.max_real_part, round12(largest));
    p.stable = kz::value_truthy(hurwitz);
    return p;
}

// ---- Validation ---------------------------------------------------------------------

// check_state_space on A with B and C as given (None when absent); returns
// the validated values in that order.
PyResult validated(const PyValue& a, const PyValue& b, const PyValue& c) { return check_state_space(a, b, c, kNone); }

StateMatrix state_matrix(const PyValue& checked) {
    StateMatrix s;
    s.a = checked.items()[0];
    s.n = static_cast<std::int64_t>(s.a.items().size());
    return s;
}

// A list of exactly n finite numbers under `name`, as floats.
PyResult vector_of_n(const PyValue& x, const char* name, std::int64_t n) {
    return check_number_list(x, S(name), I(n), I(n));
}

// |A| |t| (infinity norm), refused above 40: beyond it the squaring phase of
// the matrix exponential loses accuracy that the 12 reported digits would
// show.
PyResult checked_expm_size(const PyValue& a, const PyValue& abs_t) {
    KZ_TRY(PyValue norm, mat_norm_inf(a));
    KZ_TRY(PyValue product, kz::value_mul(norm, abs_t));
    KZ_TRY(bool small_enough, kz::value_le(product, I(40)));
    KZ_CHECK(require(small_enough, "|A| t is too large for an accurate matrix exponential here (limit 40)"));
    return product;
}

// ---- Eigenvalues and state-feedback poles ---------------------------------------------

PyResult compute_ctrl_ss_eigenvalues(const PyValue& a_in) {
    KZ_TRY(PyValue checked, validated(a_in, kNone, kNone));
    const StateMatrix s = state_matrix(checked);
    KZ_TRY(PyValue exact, to_fraction_matrix(s.a));
    KZ_TRY(Poles p, poles_of(exact));
    return make_dict({{"eigenvalues", p.roots},
                      {"char_poly", p.char_poly},
                      {"max_real_part", p.max_real_part},
                      {"stable", PyValue::from_bool(p.stable)}});
}

PyResult compute_ctrl_state_feedback_poles(const PyValue& a_in, const PyValue& b_in, const PyValue& k_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    const StateMatrix s = state_matrix(checked);
    KZ_TRY(PyValue k_checked, vector_of_n(k_in, "K", s.n));

    KZ_TRY(PyValue a, to_fraction_matrix(s.a));
    KZ_TRY(PyValue b, to_fraction_matrix(checked.items()[1]));
    KZ_TRY(PyValue k, to_fraction_matrix(k_checked));
    // A - B K, entry by entry in exact arithmetic.
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(s.n));
    for (std::int64_t i = 0; i < s.n; ++i) {
        const PyValue& bi = b.items()[static_cast<std::size_t>(i)];
        std::vector<PyValue> row;
        row.reserve(static_cast<std::size_t>(s.n));
        for (std::int64_t j = 0; j < s.n; ++j) {
            KZ_TRY(PyValue bk, kz::value_mul(bi, k.items()[static_cast<std::size_t>(j)]));
            KZ_TRY(PyValue aij, item_at(a, i, j));
            KZ_TRY(PyValue entry, kz::value_sub(aij, bk));
            row.push_back(std::move(entry));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    KZ_TRY(Poles p, poles_of(kz::new_list(std::move(rows))));
    return make_dict({{"char_poly", p.char_poly}, {"poles", p.roots}, {"stable", PyValue::from_bool(p.stable)}});
}

// ---- Time responses ----------------------------------------------------------------------

PyResult compute_ctrl_state_transition(const PyValue& a_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, validated(a_in, kNone, kNone));
    const StateMatrix s = state_matrix(checked);
    KZ_TRY(PyValue t, check_finite(t_in, S("t")));
    KZ_TRY(PyValue abs_t, kz::value_abs(t));
    KZ_CHECK(checked_expm_size(s.a, abs_t));

    KZ_TRY(PyValue m, mat_scale(s.a, t));
    KZ_TRY(PyValue e, expm_scaling_squaring(m));
    KZ_CHECK(finite_record(e));
    KZ_TRY(PyValue phi, tidy_matrix(e));
    return make_dict({{"Phi", phi}});
}

PyResult compute_ctrl_ss_response(const PyValue& a_in, const PyValue& b_in, const PyValue& x0_in, const PyValue& u_in,
                                  const PyValue& t_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    const StateMatrix s = state_matrix(checked);
    const PyValue b = checked.items()[1];
    KZ_TRY(PyValue x0, vector_of_n(x0_in, "x0", s.n));
    KZ_TRY(PyValue u, check_finite(u_in, S("u")));
    KZ_TRY(PyValue t, check_nonnegative(t_in, S("t")));
    KZ_TRY(PyValue size, checked_expm_size(s.a, t));

    // M = [[A t, B u t], [0, 0]]: the exponential's upper-left block is
    // e^(A t) and its last column the integral of e^(A s) B u over [0, t], so
    // one exponential gives both the free and the forced response. The last
    // column is linear in B u t, so it enters divided by a power of two
    // 2^k that brings it within max(|A t|, 1) and leaves the result exactly
    // 2^k too small: a large B u t would otherwise add squarings that cost
    // e^(A t) its accuracy (B u t = 5e6 left only 9 correct digits).
    const auto n = static_cast<std::size_t>(s.n);
    std::vector<PyValue> column;
    column.reserve(n);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue bu, kz::value_mul(b.items()[i], u));
        KZ_TRY(PyValue but, kz::value_mul(bu, t));
        KZ_TRY(double magnitude, kz::value_to_float(but));
        largest = std::max(largest, std::fabs(magnitude));
        column.push_back(std::move(but));
    }
    KZ_TRY(double room, kz::value_to_float(size));
    room = std::max(room, 1.0);
    int k = 0;
    while (std::isfinite(largest) && largest > room) {
        largest /= 2.0;
        ++k;
    }
    const PyValue shrink = F(std::ldexp(1.0, -k));

    std::vector<PyValue> rows;
    rows.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const PyValue& a_row = s.a.items()[i];
        std::vector<PyValue> row;
        row.reserve(n + 1);
        for (const PyValue& aij : a_row.items()) {
            KZ_TRY(PyValue x, kz::value_mul(aij, t));
            row.push_back(std::move(x));
        }
        KZ_TRY(PyValue scaled, kz::value_mul(column[i], shrink));
        row.push_back(std::move(scaled));
        rows.push_back(kz::new_list(std::move(row)));
    }
    rows.push_back(kz::new_list(std::vector<PyValue>(n + 1, F(0.0))));
    KZ_TRY(PyValue e, expm_scaling_squaring(kz::new_list(std::move(rows))));

    // x(t) = e^(A t) x0 + the forced part in the last column.
    std::vector<PyValue> x;
    x.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const PyValue& e_row = e.items()[i];
        PyValue sum = I(0);
        for (std::size_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue term, kz::value_mul(e_row.items()[j], x0.items()[j]));
            KZ_TRY(sum, kz::value_add(sum, term));
        }
        KZ_TRY(PyValue forced, kz::value_truediv(e_row.items()[n], shrink));
        KZ_TRY(sum, kz::value_add(sum, forced));
        x.push_back(std::move(sum));
    }
    // An infinite entry would make every other entry negligible beside it.
    KZ_TRY(PyValue state, finite_record(kz::new_list(std::move(x))));
    KZ_TRY(PyValue chopped, chop_small(state, F(1e-11)));
    KZ_TRY(PyValue reported, clean_output(chopped));
    return make_dict({{"x", reported}});
}

// ---- Controllability and observability ------------------------------------------------

// The report of a square structure matrix W of exact entries: W rounded,
// its exact rank, whether that rank is full, and its exact determinant.
PyResult rank_report(const PyValue& w, std::int64_t n, const char* w_key, const char* verdict_key,
                     const char* det_key) {
    KZ_TRY(PyValue rank, rank_exact(w));
    KZ_TRY(PyValue det, det_exact(w));
    KZ_TRY(PyValue w_out, report_matrix(w));
    KZ_TRY(PyValue det_out, report_number(det));
    const bool full = kz::value_eq(rank, I(n));
    return make_dict({{w_key, w_out}, {"rank", rank}, {verdict_key, PyValue::from_bool(full)}, {det_key, det_out}});
}

PyResult compute_ctrl_controllability(const PyValue& a_in, const PyValue& b_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    const StateMatrix s = state_matrix(checked);
    KZ_TRY(PyValue a, to_fraction_matrix(s.a));
    KZ_TRY(PyValue b, to_fraction_matrix(checked.items()[1]));
    KZ_TRY(PyValue wc, controllability_matrix(a, b));
    return rank_report(wc, s.n, "Wc", "controllable", "det_Wc");
}

PyResult compute_ctrl_observability(const PyValue& a_in, const PyValue& c_in) {
    KZ_TRY(PyValue checked, validated(a_in, kNone, c_in));
    const StateMatrix s = state_matrix(checked);
    KZ_TRY(PyValue a, to_fraction_matrix(s.a));
    KZ_TRY(PyValue c, to_fraction_matrix(checked.items()[1]));
    // Row k is C A^k, formed as A^T times the row before.
    KZ_TRY(PyValue at, mat_transpose(a));
    std::vector<PyValue> rows{c};
    rows.reserve(static_cast<std::size_t>(s.n));
    for (std::int64_t k = 1; k < s.n; ++k) {
        KZ_TRY(PyValue next, mat_vec(at, rows.back()));
        rows.push_back(std::move(next));
    }
    return rank_report(kz::new_list(std::move(rows)), s.n, "Wo", "observable", "det_Wo");
}

// ---- Pole placement -------------------------------------------------------------------------

// The desired characteristic polynomial: 2 to 7 finite coefficients.
PyResult checked_alpha(const PyValue& alpha) { return check_number_list(alpha, S("alpha"), I(2), I(7)); }

PyResult compute_ctrl_ackermann(const PyValue& a_in, const PyValue& b_in, const PyValue& alpha_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    KZ_TRY(PyValue alpha, checked_alpha(alpha_in));
    KZ_TRY(PyValue k, ackermann_gain(checked.items()[0], checked.items()[1], alpha));
    KZ_TRY(PyValue reported, report_vector(k));
    return make_dict({{"K", reported}});
}

PyResult compute_ctrl_deadbeat_gain(const PyValue& a_in, const PyValue& b_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    const StateMatrix s = state_matrix(checked);
    // alpha(z) = z^n puts every closed-loop pole at the origin.
    std::vector<PyValue> alpha{F(1.0)};
    alpha.resize(static_cast<std::size_t>(s.n) + 1, F(0.0));
    KZ_TRY(PyValue k, ackermann_gain(s.a, checked.items()[1], kz::new_list(std::move(alpha))));
    KZ_TRY(PyValue reported, report_vector(k));
    return make_dict({{"K", reported}});
}

PyResult compute_ctrl_observer_gain(const PyValue& a_in, const PyValue& c_in, const PyValue& alpha_in) {
    KZ_TRY(PyValue checked, validated(a_in, kNone, c_in));
    KZ_TRY(PyValue alpha, checked_alpha(alpha_in));
    // By duality L^T is the state-feedback gain of (A^T, C^T); the pair the
    // user gave is (A, C), so a refusal of the dual pair names it.
    KZ_TRY(PyValue at, mat_transpose(checked.items()[0]));
    PyResult l = ackermann_gain(at, checked.items()[1], alpha);
    if (!l.ok()) {
        const kz::ErrorKind& e = l.error();
        if (e.kind == kz::ErrorKind::Value && e.message == kNotControllable) return kz::value_error(kDualNotPlaceable);
        return l;
    }
    KZ_TRY(PyValue reported, report_vector(l.value()));
    return make_dict({{"L", reported}});
}

// ---- Gramians ----------------------------------------------------------------------------------

// The infinite-horizon Gramian of a stable A, exact, reported with whether
// it is nonsingular: the controllability Gramian of (A, B) solves
// A Wc + Wc A^T + B B^T = 0, the Lyapunov equation of A^T with the weight
// B B^T; the observability Gramian of (A, C) solves A^T Wo + Wo A + C^T C =
// 0, that of A itself with C^T C (`observability`).
PyResult gramian_report(const PyValue& a_float, const PyValue& v_float, bool observability, const char* w_key,
                        const char* verdict_key) {
    KZ_TRY(PyValue stable, is_stable_matrix(a_float));
    KZ_CHECK(require(stable, S("A must be stable for the infinite-horizon Gramian")));
    KZ_TRY(PyValue v, to_fraction_matrix(v_float));
    KZ_TRY(PyValue a, to_fraction_matrix(a_float));
    const auto n = static_cast<std::int64_t>(v.items().size());
    // The weight v v^T, exact.
    KZ_TRY(PyValue q, build_matrix(n, n, [&v](std::int64_t i, std::int64_t j) {
               return kz::value_mul(v.items()[static_cast<std::size_t>(i)], v.items()[static_cast<std::size_t>(j)]);
           }));
    PyValue x = a;
    if (!observability) {
        KZ_TRY(x, mat_transpose(a));
    }
    KZ_TRY(PyValue w, lyapunov_solve(x, q, PyValue::from_bool(true)));
    KZ_TRY(PyValue det, det_exact(w));
    const bool nonsingular = !kz::value_eq(det, I(0));
    KZ_TRY(PyValue w_out, report_matrix(w));
    return make_dict({{w_key, w_out}, {verdict_key, PyValue::from_bool(nonsingular)}});
}

PyResult compute_ctrl_ctrb_gramian(const PyValue& a_in, const PyValue& b_in) {
    KZ_TRY(PyValue checked, validated(a_in, b_in, kNone));
    return gramian_report(checked.items()[0], checked.items()[1], false, "Wc", "controllable");
}

PyResult compute_ctrl_obsv_gramian(const PyValue& a_in, const PyValue& c_in) {
    KZ_TRY(PyValue checked, validated(a_in, kNone, c_in));
    return gramian_report(checked.items()[0], checked.items()[1], true, "Wo", "observable");
}

}  // namespace

std::vector<ProcedureRow> ss_analysis_rows() {
    return {
        {"ctrl_ss_eigenvalues", {req("A")}, &call<compute_ctrl_ss_eigenvalues>},
        {"ctrl_state_feedback_poles", {req("A"), req("B"), req("K")}, &call<compute_ctrl_state_feedback_poles>},
        {"ctrl_state_transition", {req("A"), req("t")}, &call<compute_ctrl_state_transition>},
        {"ctrl_ss_response", {req("A"), req("B"), req("x0"), req("u"), req("t")}, &call<compute_ctrl_ss_response>},
        {"ctrl_controllability", {req("A"), req("B")}, &call<compute_ctrl_controllability>},
        {"ctrl_observability", {req("A"), req("C")}, &call<compute_ctrl_observability>},
        {"ctrl_ackermann", {req("A"), req("B"), req("alpha")}, &call<compute_ctrl_ackermann>},
        {"ctrl_deadbeat_gain", {req("A"), req("B")}, &call<compute_ctrl_deadbeat_gain>},
        {"ctrl_observer_gain", {req("A"), req("C"), req("alpha")}, &call<compute_ctrl_observer_gain>},
        {"ctrl_ctrb_gramian", {req("A"), req("B")}, &call<compute_ctrl_ctrb_gramian>},
        {"ctrl_obsv_gramian", {req("A"), req("C")}, &call<compute_ctrl_obsv_gramian>},
    };
}

}  // namespace ctrl

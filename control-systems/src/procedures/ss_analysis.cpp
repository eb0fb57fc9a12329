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
#include "ctrl/procedures/group.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

const PyValue kNone = PyValue::none();

// The observer gain's refusal for a pair (A, C) whose dual pair cannot be
// placed.
constexpr const char* kDualNotPlaceable = "(A, C) is not controllable: the poles cannot all be placed";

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

// The infinite-horizon Gramian W = integral over [0, inf) of x(t) x(t)^T for
// x(t) = e^(X t) v and a stable X, exact: the unique solution of
// X W + W X^T + v v^T = 0.
//
// Instead of the n^2 x n^2 linear system of that equation (a 36-unknown
// elimination in growing fractions for n = 6), the entries come from the
// Laplace transform x(s) = N(s) / a(s), with a(s) = det(sI - X) and
// N(s) = sum over k of M_k v s^(n-k) (the Faddeev-LeVerrier matrices M_k).
// For polynomials p and q of degree below n, the integral over [0, inf) of
// the product of the time functions with transforms p/a and q/a is
// xi_(n-1), the leading coefficient of the xi(s) of degree below n that
// solves xi(s) a(-s) + xi(-s) a(s) = e(s), e the even part of p(s) q(-s)
// (a contour integral closed around the left half plane). That is n
// equations in n unknowns with one matrix for every entry of W, and the
// result is the same exact fraction as the Lyapunov equation's.
kz::Result<PyValue> gramian(const PyValue& x, const PyValue& v, const PyValue& poly) {
    const std::size_t n = x.items().size();
    const std::vector<PyValue>& desc = poly.items()[0].items();  // [1, c_1, ..., c_n]
    const std::vector<PyValue>& ms = poly.items()[1].items();    // [M_1, ..., M_n]

    // Column k of N in ascending powers: p[i][d] is the s^d coefficient of N_i.
    std::vector<std::vector<PyValue>> p(n, std::vector<PyValue>(n));
    for (std::size_t k = 1; k <= n; ++k) {
        KZ_TRY(PyValue mv, mat_vec(ms[k - 1], v));
        for (std::size_t i = 0; i < n; ++i) p[i][n - k] = mv.items()[i];
    }

    // Equation r (the s^(2r) coefficient): sum over k + m = 2r of
    // 2 (-1)^k alpha_m xi_k, alpha_m the s^m coefficient of a.
    const PyValue zero = PyValue::from_rational(kz::Rational(0));
    std::vector<PyValue> system;
    system.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        std::vector<PyValue> row;
        row.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t m = 2 * r - k;
            if (k > 2 * r || m > n) {
                row.push_back(zero);
                continue;
            }
            KZ_TRY(PyValue twice, kz::value_mul(I(k % 2 == 0 ? 2 : -2), desc[n - m]));
            row.push_back(std::move(twice));
        }
        system.push_back(kz::new_list(std::move(row)));
    }

    // Only xi_(n-1) is wanted, the last entry of S^-1 e for the system S:
    // y = S^-T e_(n-1) once, then each entry is the dot product y . e.
    KZ_TRY(PyValue st, mat_transpose(kz::new_list(std::move(system))));
    std::vector<PyValue> last(n, zero);
    last[n - 1] = PyValue::from_rational(kz::Rational(1));
    KZ_TRY(PyValue y, solve_exact(st, kz::new_list(std::move(last)), PyValue::from_bool(true)));

    // Entry (i, j), i <= j: the dot product of y with e(s), e_(2r) = the sum
    // over d + d' = 2r of (-1)^d' p_i[d] p_j[d'].
    std::vector<std::vector<PyValue>> w(n, std::vector<PyValue>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            PyValue entry = zero;
            for (std::size_t r = 0; r < n; ++r) {
                PyValue e = zero;
                for (std::size_t d = 0; d < n && d <= 2 * r; ++d) {
                    const std::size_t d2 = 2 * r - d;
                    if (d2 >= n) continue;
                    KZ_TRY(PyValue product, kz::value_mul(p[i][d], p[j][d2]));
                    KZ_TRY(e, d2 % 2 == 0 ? kz::value_add(e, product) : kz::value_sub(e, product));
                }
                KZ_TRY(PyValue term, kz::value_mul(y.items()[r], e));
                KZ_TRY(entry, kz::value_add(entry, term));
            }
            w[i][j] = entry;
            w[j][i] = std::move(entry);
        }
    }
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (auto& row : w) rows.push_back(kz::new_list(std::move(row)));
    return kz::new_list(std::move(rows));
}

// The Gramian of (A, v) reported with whether it is nonsingular: the
// controllability Gramian of (A, B) for X = A, the observability Gramian of
// (A, C) for X = A^T (A^T Wo + Wo A + C^T C = 0).
PyResult gramian_report(const PyValue& a_float, const PyValue& v_float, bool transpose, const char* w_key,
                        const char* verdict_key) {
    KZ_TRY(PyValue a, to_fraction_matrix(a_float));
    PyValue x = a;
    if (transpose) {
        KZ_TRY(x, mat_transpose(a));
    }
    KZ_TRY(PyValue poly, char_poly(x));
    // The matrix stability test: the Routh test on the exact characteristic
    // polynomial, which A and A^T share.
    KZ_TRY(PyValue stable, is_hurwitz_exact(poly.items()[0]));
    KZ_CHECK(require(stable, S("A must be stable for the infinite-horizon Gramian")));
    KZ_TRY(PyValue v, to_fraction_matrix(v_float));
    KZ_TRY(PyValue w, gramian(x, v, poly));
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

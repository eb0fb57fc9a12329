// The input checks of a single-input regulator problem, the poles of its
// closed loop, and the continuous algebraic Riccati equation solved by
// Kleinman's Newton iteration: from a stabilising gain, one Lyapunov
// equation per pass for the current closed loop, whose solution gives the
// next gain.
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "ctrl/riccati.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

constexpr int kMaxPasses = 200;

// The n x n matrix A - B K (entries A[i][j] - B[i] K[j]).
PyResult closed_loop_matrix(const PyValue& a, const PyValue& b, const PyValue& k, std::int64_t n) {
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue bi, item_at(b, i));
        std::vector<PyValue> row;
        row.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue aij, item_at(a, i, j));
            KZ_TRY(PyValue kj, item_at(k, j));
            KZ_TRY(PyValue bk, kz::value_mul(bi, kj));
            KZ_TRY(PyValue x, kz::value_sub(aij, bk));
            row.push_back(std::move(x));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(rows));
}

// The weight of a pass, Q + R K^T K (entries Q[i][j] + (R K[i]) K[j]).
PyResult pass_weight(const PyValue& q, const PyValue& r, const PyValue& k, std::int64_t n) {
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue ki, item_at(k, i));
        KZ_TRY(PyValue rk, kz::value_mul(r, ki));
        std::vector<PyValue> row;
        row.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue qij, item_at(q, i, j));
            KZ_TRY(PyValue kj, item_at(k, j));
            KZ_TRY(PyValue rkk, kz::value_mul(rk, kj));
            KZ_TRY(PyValue x, kz::value_add(qij, rkk));
            row.push_back(std::move(x));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(rows));
}

// The gain R^-1 B^T P: entry j is (sum over i of B[i] P[i][j]) / R, each sum
// starting from the integer 0 in the order of i.
PyResult gain_from(const PyValue& b, const PyValue& p, const PyValue& r, std::int64_t n) {
    std::vector<PyValue> gain;
    gain.reserve(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        PyValue sum = PyValue::from_int(0);
        for (std::int64_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue bi, item_at(b, i));
            KZ_TRY(PyValue pij, item_at(p, i, j));
            KZ_TRY(PyValue term, kz::value_mul(bi, pij));
            KZ_TRY(sum, kz::value_add(sum, term));
        }
        KZ_TRY(PyValue kj, kz::value_truediv(sum, r));
        gain.push_back(std::move(kj));
    }
    return kz::new_list(std::move(gain));
}

// The Lyapunov solution for gain K: A_K^T P + P A_K + Q + R K^T K = 0 with
// A_K = A - B K, in Floats.
PyResult pass_solution(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r, const PyValue& k,
                       std::int64_t n) {
    KZ_TRY(PyValue ak, closed_loop_matrix(a, b, k, n));
    KZ_TRY(PyValue qk, pass_weight(q, r, k, n));
    return lyapunov_solve(ak, qk, PyValue::from_bool(false));
}

// max(x, y) as the runtime's max of two values: x unless x < y.
PyResult larger(const PyValue& x, const PyValue& y) {
    const PyValue pair[] = {x, y};
    return kz::builtin_min_max(pair, true);
}

}  // namespace

PyResult check_lqr_inputs(const PyValue& a_in, const PyValue& b_in, const PyValue& q_in, const PyValue& r_in) {
    KZ_TRY(PyValue ab, check_state_space(a_in, b_in, PyValue(), PyValue()));
    const PyValue a = ab.items()[0];
    const PyValue b = ab.items()[1];
    KZ_TRY(PyValue q, check_matrix(q_in, kz::new_str("Q"), PyValue::from_int(6)));
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(std::int64_t q_rows, length_of(q));
    KZ_CHECK(require(q_rows == n, "Q must be n x n"));
    KZ_TRY(q, check_symmetric(q, kz::new_str("Q")));
    KZ_TRY(PyValue q_exact, to_fraction_matrix(q));
    KZ_TRY(PyValue definite, is_positive_definite(q_exact));
    KZ_CHECK(require(kz::value_truthy(definite), "Q must be positive definite"));
    KZ_TRY(PyValue r, check_positive(r_in, kz::new_str("R")));
    return kz::new_tuple({a, b, q, r});
}

PyResult closed_loop_poles(const PyValue& a, const PyValue& b, const PyValue& k) {
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(PyValue m, closed_loop_matrix(a, b, k, n));
    KZ_TRY(PyValue poly, char_poly(m));
    KZ_TRY(PyValue coeffs, to_floats(poly.items()[0]));
    return coeffs_roots(coeffs);
}

PyResult newton_kleinman(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    KZ_TRY(std::int64_t n, length_of(a));

    // Controllability, decided exactly; the exact pair serves only this test.
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
    KZ_TRY(PyValue wc, controllability_matrix(a_exact, b_exact));
    KZ_TRY(PyValue rank, rank_exact(wc));
    KZ_CHECK(require(kz::value_eq(rank, PyValue::from_int(n)), "(A, B) must be controllable"));

    // The starting closed loop has the poles -c, ..., -(c + n - 1), all left
    // of -(1 + ||A||_inf), so that A - B K is stable.
    KZ_TRY(PyValue norm, mat_norm_inf(a));
    KZ_TRY(PyValue bound, kz::value_add(PyValue::from_float(1.0), norm));
    KZ_TRY(PyValue ceiling, kz::math_call("ceil", bound));
    KZ_TRY(PyValue c, kz::value_float(ceiling));
    PyValue alpha = kz::new_list({PyValue::from_float(1.0)});
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue root, kz::value_add(c, PyValue::from_int(i)));
        KZ_TRY(alpha, coeffs_mul(alpha, kz::new_list({PyValue::from_float(1.0), root})));
    }
    KZ_TRY(PyValue start, ackermann_gain(a, b, alpha));
    KZ_TRY(PyValue k, to_floats(start));

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        KZ_TRY(PyValue p, pass_solution(a, b, q, r, k, n));
        KZ_TRY(PyValue k_new, gain_from(b, p, r, n));
        PyValue diff;
        PyValue biggest;
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue kj_new, item_at(k_new, j));
            KZ_TRY(PyValue kj, item_at(k, j));
            KZ_TRY(PyValue change, kz::value_sub(kj_new, kj));
            KZ_TRY(PyValue abs_change, kz::value_abs(change));
            KZ_TRY(PyValue abs_gain, kz::value_abs(kj_new));
            if (j == 0) {
                diff = abs_change;
                biggest = abs_gain;
            } else {
                KZ_TRY(diff, larger(diff, abs_change));
                KZ_TRY(biggest, larger(biggest, abs_gain));
            }
        }
        k = k_new;
        KZ_TRY(PyValue scale, larger(PyValue::from_float(1.0), biggest));
        KZ_TRY(PyValue tolerance, kz::value_mul(PyValue::from_float(1e-15), scale));
        KZ_TRY(bool converged, kz::value_le(diff, tolerance));
        if (converged) break;
    }

    // One more solve from the last gain, after a stop and after the last
    // pass alike.
    KZ_TRY(PyValue p, pass_solution(a, b, q, r, k, n));
    KZ_TRY(PyValue k_final, gain_from(b, p, r, n));
    return kz::new_tuple({p, k_final});
}

}  // namespace ctrl

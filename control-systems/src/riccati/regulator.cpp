// The input checks of a single-input regulator problem, the poles of its
// closed loop, and the continuous algebraic Riccati equation solved by
// Kleinman's Newton iteration: from a stabilising gain, one Lyapunov
// equation per pass for the current closed loop, whose solution gives the
// next gain.
#include <cmath>
#include <optional>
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
constexpr int kMaxSignSteps = 100;
constexpr const char* kNoStabilisingSolution = "the Riccati iteration found no stabilising solution";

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

// The residual X^T P + P X + Q of an approximate Lyapunov solution P, each
// entry a sum of 2n + 1 terms accumulated with error-free products and
// sums, so that it is as if computed in twice the float precision and
// rounded once. nullopt when an entry is not a Float or the residual is not
// finite.
std::optional<PyValue> lyapunov_residual(const PyValue& x, const PyValue& p, const PyValue& q, std::int64_t n) {
    const auto size = static_cast<std::size_t>(n);
    auto floats = [size](const PyValue& m) -> std::optional<std::vector<double>> {
        std::vector<double> out;
        out.reserve(size * size);
        for (const PyValue& row : m.items()) {
            if (!row.is(kz::Kind::List) || row.items().size() != size) return std::nullopt;
            for (const PyValue& v : row.items()) {
                if (!v.is(kz::Kind::Float)) return std::nullopt;
                out.push_back(v.as_float());
            }
        }
        if (out.size() != size * size) return std::nullopt;
        return out;
    };
    auto xs = floats(x), ps = floats(p), qs = floats(q);
    if (!xs || !ps || !qs) return std::nullopt;
    auto at = [size](const std::vector<double>& m, std::size_t i, std::size_t j) { return m[i * size + j]; };
    std::vector<PyValue> rows;
    rows.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::vector<double> row(size);
        for (std::size_t j = 0; j < size; ++j) {
            double hi = at(*qs, i, j);
            double lo = 0.0;
            auto add_product = [&hi, &lo](double u, double v) {
                const double prod = u * v;
                const double prod_err = std::fma(u, v, -prod);
                const double sum = hi + prod;
                const double bv = sum - hi;
                const double sum_err = (hi - (sum - bv)) + (prod - bv);
                hi = sum;
                lo += sum_err + prod_err;
            };
            for (std::size_t k = 0; k < size; ++k) {
                add_product(at(*xs, k, i), at(*ps, k, j));
                add_product(at(*ps, i, k), at(*xs, k, j));
            }
            row[j] = hi + lo;
            if (!std::isfinite(row[j])) return std::nullopt;
        }
        rows.push_back(kz::new_float_list(row));
    }
    return kz::new_list(std::move(rows));
}

// The Lyapunov solution for gain K: A_K^T P + P A_K + Q + R K^T K = 0 with
// A_K = A - B K, in Floats, with one step of iterative refinement: the
// correction D solves the same equation with the accurately computed
// residual in place of Q + R K^T K. Without it the float solve loses about
// as many digits as the equation's condition number has, and the passes
// settle that far from the true solution (six digits lost where the
// controllability matrix is badly conditioned); with it they settle near
// the accuracy of the float data.
PyResult pass_solution(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r, const PyValue& k,
                       std::int64_t n) {
    KZ_TRY(PyValue ak, closed_loop_matrix(a, b, k, n));
    KZ_TRY(PyValue qk, pass_weight(q, r, k, n));
    const PyValue no = PyValue::from_bool(false);
    KZ_TRY(PyValue p, lyapunov_solve(ak, qk, no));
    std::optional<PyValue> residual = lyapunov_residual(ak, p, qk, n);
    if (!residual) return p;
    KZ_TRY(PyValue correction, lyapunov_solve(ak, *residual, no));
    return mat_add(p, correction);
}

// c times every entry of a vector.
PyResult vec_scale(const PyValue& x, const PyValue& c) {
    std::vector<PyValue> out;
    out.reserve(x.items().size());
    for (const PyValue& v : x.items()) {
        KZ_TRY(PyValue s, kz::value_mul(c, v));
        out.push_back(std::move(s));
    }
    return kz::new_list(std::move(out));
}

// The entrywise sum of two vectors of one length.
PyResult vec_add(const PyValue& x, const PyValue& y) {
    std::vector<PyValue> out;
    out.reserve(x.items().size());
    for (std::size_t i = 0; i < x.items().size(); ++i) {
        KZ_TRY(PyValue s, kz::value_add(x.items()[i], y.items()[i]));
        out.push_back(std::move(s));
    }
    return kz::new_list(std::move(out));
}

// max(x, y) as the runtime's max of two values: x unless x < y.
PyResult larger(const PyValue& x, const PyValue& y) {
    const PyValue pair[] = {x, y};
    return kz::builtin_min_max(pair, true);
}

// The exact closed-loop characteristic polynomials of one pair (A, B) with
// float entries: by the matrix determinant lemma det(sI - A + B K) =
// det(sI - A) + K adj(sI - A) B, and adj(sI - A) = sum over k of M_k
// s^(n-k) with the Faddeev-LeVerrier matrices M_k, so its coefficient of
// s^(n-k) is c_k + K M_k B. The exact part depends on A and B alone and is
// formed once.
class ClosedLoopTest {
public:
    static kz::Result<ClosedLoopTest> make(const PyValue& a_exact, const PyValue& b_exact) {
        ClosedLoopTest t;
        KZ_TRY(std::int64_t n, length_of(a_exact));
        // For a controllable pair, Cayley-Hamilton gives the coefficients
        // from the Krylov vectors: A^n B = -(c_1 A^(n-1) B + ... + c_n B),
        // one exact n x n solve in place of n products of n x n matrices.
        // The vectors M_k B follow from M_1 = I, M_k = A M_(k-1) + c_(k-1) I.
        KZ_TRY(PyValue wc, controllability_matrix(a_exact, b_exact));
        std::vector<PyValue> top(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue wi, item_at(wc, i, n - 1));
            top[static_cast<std::size_t>(i)] = std::move(wi);
        }
        KZ_TRY(PyValue an_b, mat_vec(a_exact, kz::new_list(std::move(top))));
        KZ_TRY(PyValue minus_an_b, vec_scale(an_b, PyValue::from_int(-1)));
        PyResult y = solve_exact(wc, minus_an_b, PyValue::from_bool(true));
        if (y.ok()) {
            // y[j] multiplies A^j B, so c_k = y[n - k].
            t.coeffs_.push_back(PyValue::from_rational(kz::Rational(1)));
            for (std::int64_t k = 1; k <= n; ++k)
                t.coeffs_.push_back(y.value().items()[static_cast<std::size_t>(n - k)]);
            PyValue v = b_exact;
            for (std::int64_t k = 1; k <= n; ++k) {
                if (k > 1) {
                    KZ_TRY(PyValue av, mat_vec(a_exact, v));
                    KZ_TRY(PyValue cb, vec_scale(b_exact, t.coeffs_[static_cast<std::size_t>(k - 1)]));
                    KZ_TRY(v, vec_add(av, cb));
                }
                t.columns_.push_back(v);
            }
            return t;
        }
        if (y.error().kind != kz::ErrorKind::Value) return std::move(y).error();
        // An uncontrollable pair: the recursion's own matrices.
        KZ_TRY(PyValue poly, char_poly(a_exact));
        t.coeffs_ = poly.items()[0].items();
        for (const PyValue& m : poly.items()[1].items()) {
            KZ_TRY(PyValue mb, mat_vec(m, b_exact));
            t.columns_.push_back(std::move(mb));
        }
        return t;
    }

    // The exact coefficients of det(sI - A + B K), highest power first.
    PyResult polynomial(const PyValue& k) const {
        KZ_TRY(PyValue k_exact, to_fraction_matrix(k));
        std::vector<PyValue> poly{coeffs_[0]};
        for (std::size_t m = 0; m < columns_.size(); ++m) {
            PyValue c = coeffs_[m + 1];
            const std::vector<PyValue>& v = columns_[m].items();
            for (std::size_t j = 0; j < v.size(); ++j) {
                KZ_TRY(PyValue term, kz::value_mul(k_exact.items()[j], v[j]));
                KZ_TRY(c, kz::value_add(c, term));
            }
            poly.push_back(std::move(c));
        }
        return kz::new_list(std::move(poly));
    }

    // Whether A - B K is stable, by the exact Routh test of that polynomial.
    kz::Result<bool> stabilising(const PyValue& k) const {
        KZ_TRY(PyValue poly, polynomial(k));
        KZ_TRY(PyValue hurwitz, is_hurwitz_exact(poly));
        return kz::value_truthy(hurwitz);
    }

private:
    std::vector<PyValue> coeffs_;
    std::vector<PyValue> columns_;
};

// The Newton-Kleinman passes from a starting gain, then the final solve:
// the Tuple (P, K). The passes stop when the largest change of the gain is
// at most 1e-15 times max(1, the largest gain), or when that change has
// stopped shrinking once it is below 1e-5 times the same scale: from there
// on a pass only exchanges rounding noise, whose size depends on the
// conditioning of the problem and can lie well above 1e-15.
PyResult riccati_passes(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r, PyValue k,
                        std::int64_t n) {
    PyValue previous;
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
        if (pass > 0) {
            KZ_TRY(PyValue noise, kz::value_mul(PyValue::from_float(1e-5), scale));
            KZ_TRY(bool small, kz::value_le(diff, noise));
            KZ_TRY(bool not_shrinking, kz::value_le(previous, diff));
            if (small && not_shrinking) break;
        }
        previous = diff;
    }

    // One more solve from the last gain, after a stop and after the last
    // pass alike.
    KZ_TRY(PyValue p, pass_solution(a, b, q, r, k, n));
    KZ_TRY(PyValue k_final, gain_from(b, p, r, n));
    return kz::new_tuple({p, k_final});
}

// sqrt of the sum of the squares of every entry.
PyResult frobenius(const PyValue& m) {
    PyValue sum = PyValue::from_float(0.0);
    for (const PyValue& row : m.items())
        for (const PyValue& x : row.items()) {
            KZ_TRY(PyValue sq, kz::value_mul(x, x));
            KZ_TRY(sum, kz::value_add(sum, sq));
        }
    return kz::math_call("sqrt", sum);
}

// Rows i0 .. i0 + n - 1 of M cut to columns j0 .. j0 + n - 1.
PyResult block(const PyValue& m, std::int64_t i0, std::int64_t j0, std::int64_t n) {
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue row, item_at(m, i0 + i));
        KZ_TRY(PyValue cut, kz::value_slice(row, j0, j0 + n, std::nullopt));
        rows.push_back(std::move(cut));
    }
    return kz::new_list(std::move(rows));
}

// A starting gain from the stable invariant subspace of the Hamiltonian
// H = [[A, -B B^T / R], [-Q, -A^T]], found with the matrix sign function:
// Z <- (c Z + (c Z)^-1) / 2 with the scaling c = sqrt(|Z^-1| / |Z|) (in
// Frobenius norms). The subspace is the null space of sign(H) + I and is
// spanned by [I; P], so W12 P = -(W11 + I); W12 = 2 (P' - P)^-1 with P' the
// anti-stabilising solution, invertible for a controllable pair and a
// positive definite Q. The gain it gives is close to the optimum,
// which keeps the Lyapunov equations of the passes as well conditioned as
// the problem allows; the placement start can make them so badly scaled
// that the float solve fails or loses the stabilising solution.
PyResult hamiltonian_gain(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r, std::int64_t n) {
    const std::int64_t m = 2 * n;
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(m));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue a_row, item_at(a, i));
        std::vector<PyValue> row = a_row.items();
        KZ_TRY(PyValue bi, item_at(b, i));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue bj, item_at(b, j));
            KZ_TRY(PyValue bb, kz::value_mul(bi, bj));
            KZ_TRY(PyValue g, kz::value_truediv(bb, r));
            KZ_TRY(PyValue neg, kz::value_neg(g));
            row.push_back(std::move(neg));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    for (std::int64_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(static_cast<std::size_t>(m));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue qij, item_at(q, i, j));
            KZ_TRY(PyValue neg, kz::value_neg(qij));
            row.push_back(std::move(neg));
        }
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue aji, item_at(a, j, i));
            KZ_TRY(PyValue neg, kz::value_neg(aji));
            row.push_back(std::move(neg));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    PyValue z = kz::new_list(std::move(rows));
    const PyValue no = PyValue::from_bool(false);
    KZ_TRY(PyValue identity, scaled_identity(PyValue::from_int(m), PyValue::from_float(1.0)));

    for (int it = 0; it < kMaxSignSteps; ++it) {
        KZ_TRY(PyValue inverse, solve_exact(z, identity, no));
        KZ_TRY(PyValue norm_z, frobenius(z));
        KZ_TRY(PyValue norm_inverse, frobenius(inverse));
        KZ_TRY(PyValue ratio, kz::value_truediv(norm_inverse, norm_z));
        KZ_TRY(PyValue c, kz::math_call("sqrt", ratio));
        KZ_TRY(PyValue cz, mat_scale(z, c));
        KZ_TRY(PyValue c_inv, kz::value_truediv(PyValue::from_float(1.0), c));
        KZ_TRY(PyValue zi_c, mat_scale(inverse, c_inv));
        KZ_TRY(PyValue sum, mat_add(cz, zi_c));
        KZ_TRY(PyValue next, mat_scale(sum, PyValue::from_float(0.5)));
        KZ_TRY(PyValue minus, mat_scale(z, PyValue::from_float(-1.0)));
        KZ_TRY(PyValue step, mat_add(next, minus));
        KZ_TRY(PyValue step_norm, mat_norm_inf(step));
        KZ_TRY(PyValue next_norm, mat_norm_inf(next));
        z = next;
        KZ_TRY(PyValue tolerance, kz::value_mul(PyValue::from_float(1e-10), next_norm));
        KZ_TRY(bool done, kz::value_le(step_norm, tolerance));
        if (done) break;
    }

    KZ_TRY(PyValue w11, block(z, 0, 0, n));
    KZ_TRY(PyValue w12, block(z, 0, n, n));
    KZ_TRY(PyValue eye, scaled_identity(PyValue::from_int(n), PyValue::from_float(1.0)));
    KZ_TRY(PyValue w11_i, mat_add(w11, eye));
    KZ_TRY(PyValue rhs, mat_scale(w11_i, PyValue::from_float(-1.0)));
    KZ_TRY(PyValue p, solve_exact(w12, rhs, no));
    KZ_TRY(PyValue pt, mat_transpose(p));
    KZ_TRY(PyValue twice, mat_add(p, pt));
    KZ_TRY(PyValue symmetric, mat_scale(twice, PyValue::from_float(0.5)));
    return gain_from(b, symmetric, r, n);
}

}  // namespace

kz::Status require_controllable(const PyValue& a_exact, const PyValue& b_exact, std::int64_t n) {
    KZ_TRY(PyValue wc, controllability_matrix(a_exact, b_exact));
    KZ_TRY(PyValue rank, rank_exact(wc));
    KZ_CHECK(require(kz::value_eq(rank, PyValue::from_int(n)), "(A, B) must be controllable"));
    return kz::ok_status();
}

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
    // The characteristic polynomial is formed exactly and rooted exactly:
    // the float Faddeev-LeVerrier recursion on A - B K cancels badly when
    // the gain is large beside A (the closed loop of a 7e5 Kalman-Bucy
    // covariance lost five digits of its slowest pole that way), and rounding
    // the coefficients to floats moves clustered poles.
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
    KZ_TRY(ClosedLoopTest closed_loop, ClosedLoopTest::make(a_exact, b_exact));
    KZ_TRY(PyValue poly, closed_loop.polynomial(k));
    return exact_coeffs_roots(poly);
}

PyResult newton_kleinman(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    KZ_TRY(std::int64_t n, length_of(a));

    // Controllability, decided exactly.
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
    KZ_CHECK(require_controllable(a_exact, b_exact, n));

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

    // In exact arithmetic every pass keeps the closed loop stable and the
    // passes reach the stabilising solution. In floats a badly scaled pass
    // can fail its pivot test or drift to another solution of the equation;
    // the result is therefore checked, and the passes are run again from
    // the Hamiltonian's gain when it is not the stabilising one.
    PyResult placed = riccati_passes(a, b, q, r, k, n);
    if (!placed.ok() && placed.error().kind != kz::ErrorKind::Value) return placed;
    KZ_TRY(ClosedLoopTest closed_loop, ClosedLoopTest::make(a_exact, b_exact));
    if (placed.ok()) {
        KZ_TRY(bool stable, closed_loop.stabilising(placed.value().items()[1]));
        if (stable) return placed;
    }
    const char* refusal = placed.ok() ? kNoStabilisingSolution : "the matrix is singular";

    PyResult restart = [&]() -> PyResult {
        KZ_TRY(PyValue k0, hamiltonian_gain(a, b, q, r, n));
        return riccati_passes(a, b, q, r, k0, n);
    }();
    if (!restart.ok()) {
        if (restart.error().kind != kz::ErrorKind::Value) return restart;
        return kz::value_error(refusal);
    }
    KZ_TRY(bool stable, closed_loop.stabilising(restart.value().items()[1]));
    if (!stable) return kz::value_error(refusal);
    return restart;
}

}  // namespace ctrl

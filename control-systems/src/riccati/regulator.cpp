// The input checks of a single-input regulator problem, the poles of its
// closed loop, the exact stability tests of such loops, and the continuous
// algebraic Riccati equation: from a stabilising gain, Kleinman's Newton
// passes solve one Lyapunov equation for the current closed loop, whose
// solution gives the next gain.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "closed_loop.h"
#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "ctrl/riccati.h"
#include "dense.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The placement start of the continuous passes: the exact Ackermann gain
// that puts the closed-loop poles at -c, ..., -(c + n - 1), all left of
// -(1 + ||A||_inf), so that A - B K is stable.
PyResult placement_start(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(PyValue norm, mat_norm_inf(a));
    KZ_TRY(PyValue bound, kz::value_add(PyValue::from_float(1.0), norm));
    KZ_TRY(PyValue ceiling, kz::math_call(kz::MathFn::Ceil, bound));
    KZ_TRY(PyValue c, kz::value_float(ceiling));
    PyValue alpha = kz::new_list({PyValue::from_float(1.0)});
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue root, kz::value_add(c, PyValue::from_int(i)));
        KZ_TRY(alpha, coeffs_mul(alpha, kz::new_list({PyValue::from_float(1.0), root})));
    }
    return ackermann_gain(a, b, alpha);
}

// Whether the n x n A and the column B, both of Floats, are controllable,
// decided exactly on integers: A = A_z 2^s and B = B_z 2^t with integer
// A_z and B_z, so the Krylov columns A_z^k B_z are those of (A, B) times
// powers of two, which leave the rank alone; the rank of the integer
// matrix comes from fraction-free (Bareiss) elimination. No fractions, so
// no gcds. nullopt when an entry is not a finite Float.
std::optional<bool> controllable_floats(const PyValue& a, const PyValue& b, std::int64_t n) {
    if (n <= 0 || !a.is(kz::Kind::List) || !b.is(kz::Kind::List) || a.items().size() != static_cast<std::size_t>(n) ||
        b.items().size() != static_cast<std::size_t>(n))
        return std::nullopt;
    const auto size = static_cast<std::size_t>(n);
    std::vector<PyValue> a_entries;
    a_entries.reserve(size * size);
    for (const PyValue& row : a.items()) {
        if (!row.is(kz::Kind::List) || row.items().size() != size) return std::nullopt;
        a_entries.insert(a_entries.end(), row.items().begin(), row.items().end());
    }
    long a_shift = 0, b_shift = 0;
    auto az = detail::dyadic_integers(a_entries, a_shift);
    auto bz = detail::dyadic_integers(b.items(), b_shift);
    if (!az || !bz) return std::nullopt;
    // Column k of w is A_z^k B_z, stored as row k (the rank is the same).
    std::vector<std::vector<mpz_class>> w(size);
    w[0] = *bz;
    for (std::size_t k = 1; k < size; ++k) {
        w[k].assign(size, mpz_class(0));
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = 0; j < size; ++j) w[k][i] += (*az)[i * size + j] * w[k - 1][j];
    }
    if (!kz::WorkBudget::charge(4 * size * size * size).ok()) return std::nullopt;
    // Fraction-free elimination: after each step every entry below the
    // pivot rows is a minor of w, so the division by the previous pivot is
    // exact.
    std::size_t rank = 0;
    mpz_class previous = 1;
    for (std::size_t col = 0; col < size && rank < size; ++col) {
        std::size_t pivot = rank;
        while (pivot < size && w[pivot][col] == 0) ++pivot;
        if (pivot == size) continue;
        std::swap(w[pivot], w[rank]);
        for (std::size_t i = rank + 1; i < size; ++i) {
            for (std::size_t j = col + 1; j < size; ++j) {
                mpz_class x = w[rank][col] * w[i][j] - w[i][col] * w[rank][j];
                mpz_divexact(w[i][j].get_mpz_t(), x.get_mpz_t(), previous.get_mpz_t());
            }
            w[i][col] = 0;
        }
        previous = w[rank][col];
        ++rank;
    }
    return rank == size;
}

}  // namespace

namespace detail {

namespace {

// The exact value of a number: a Float's as its fraction (NaN and the
// infinities refused as float_to_fraction refuses them).
kz::Result<kz::Rational> exact_value(const PyValue& x, const char* what) {
    if (x.is(kz::Kind::Float)) return kz::float_to_fraction(x.as_float());
    std::optional<kz::Rational> y = kz::value_to_rational(x);
    if (!y) return kz::type_error(what);
    return std::move(*y);
}

}  // namespace

kz::Result<ClosedLoopTest> ClosedLoopTest::make(const PyValue& a_exact, const PyValue& b_exact) {
    ClosedLoopTest t;
    KZ_TRY(std::int64_t n, length_of(a_exact));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue bi, item_at(b_exact, i));
        KZ_TRY(kz::Rational x, exact_value(bi, "the closed loop needs numbers in B"));
        t.b_.push_back(std::move(x));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue aij, item_at(a_exact, i, j));
            KZ_TRY(kz::Rational y, exact_value(aij, "the closed loop needs numbers in A"));
            t.a_.push_back(std::move(y));
        }
    }
    return t;
}

PyResult ClosedLoopTest::polynomial(const PyValue& k) const {
    // A - B K exactly, entry by entry, then its characteristic polynomial by
    // char_poly (on integers).
    const std::size_t n = b_.size();
    if (!k.is(kz::Kind::List) || k.items().size() != n) return kz::type_error("the gain needs one entry per state");
    std::vector<kz::Rational> gain;
    gain.reserve(n);
    for (const PyValue& x : k.items()) {
        KZ_TRY(kz::Rational y, exact_value(x, "the gain needs numbers"));
        gain.push_back(std::move(y));
    }
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(n);
        for (std::size_t j = 0; j < n; ++j) {
            kz::Rational x = a_[i * n + j] - b_[i] * gain[j];
            x.canonicalize();
            row.push_back(PyValue::from_rational(std::move(x)));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    return char_poly_coefficients(kz::new_list(std::move(rows)));
}

kz::Result<bool> ClosedLoopTest::stabilising(const PyValue& k) const {
    KZ_TRY(PyValue poly, polynomial(k));
    KZ_TRY(PyValue hurwitz, is_hurwitz_exact(poly));
    return kz::value_truthy(hurwitz);
}

kz::Result<bool> ClosedLoopTest::schur_stabilising(const PyValue& k) const {
    KZ_TRY(PyValue poly, polynomial(k));
    KZ_TRY(SchurVerdict verdict, schur_cohn(poly.items()));
    return verdict == SchurVerdict::Inside;
}

}  // namespace detail

kz::Result<bool> is_controllable_pair(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::int64_t n, length_of(a));
    if (auto fast = controllable_floats(a, b, n)) return *fast;
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
    KZ_TRY(PyValue wc, controllability_matrix(a_exact, b_exact));
    KZ_TRY(PyValue rank, rank_exact(wc));
    return kz::value_eq(rank, PyValue::from_int(n));
}

kz::Status require_controllable(const PyValue& a, const PyValue& b) {
    KZ_TRY(bool controllable, is_controllable_pair(a, b));
    KZ_CHECK(require(controllable, "(A, B) must be controllable"));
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
    KZ_TRY(bool definite, has_positive_leading_minors(q));
    KZ_CHECK(require(definite, "Q must be positive definite"));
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
    KZ_TRY(detail::ClosedLoopTest closed_loop, detail::ClosedLoopTest::make(a_exact, b_exact));
    KZ_TRY(PyValue poly, closed_loop.polynomial(k));
    return exact_coeffs_roots(poly);
}

PyResult newton_kleinman(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    return detail::solve_riccati(detail::Equation::Continuous, a, b, q, r, placement_start);
}

}  // namespace ctrl

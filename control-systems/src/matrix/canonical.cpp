// Single-input state-space work: the controllable canonical realisation of a
// transfer function, the controllability matrix and pole placement by
// Ackermann's formula in exact fractions.
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "kz/pyfrac.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// Builds state-space models from polynomial coefficients and computes feedback gains from them,
// with coefficients ordered from the highest power down and B and C held as flat Lists. The
// canonical form works in the kind of its input and fills in float constants. The gain computation
// converts everything to Fractions first, so that its rank test and linear solve are exact. It
// then builds the controllability matrix, refuses a rank below n, evaluates the desired polynomial
// at A and combines that with one solve. Both paths divide by the leading coefficient through the
// same helper.
PyValue fraction_int(std::int64_t i) { return PyValue::from_rational(kz::Rational(static_cast<long>(i))); }

// Every element of `items` divided by `divisor`, as a new List.
PyResult divided(const std::vector<PyValue>& items, const PyValue& divisor) {
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& x : items) {
        KZ_TRY(PyValue y, kz::value_truediv(x, divisor));
        out.push_back(std::move(y));
    }
    return kz::new_list(std::move(out));
}

}  // namespace

PyResult controllable_canonical_form(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue den_trimmed, coeffs_trim(den_in));
    KZ_TRY(PyValue num_trimmed, coeffs_trim(num_in));
    KZ_TRY(std::int64_t den_len, length_of(den_trimmed));
    // A denominator of degree n has n + 1 coefficients, and n is the number of states: [2, 6, 4]
    // gives n = 2.
    const std::int64_t n = den_len - 1;

    // Normalise to a monic denominator; the numerator is divided by the same
    // leading coefficient and padded to n + 1 coefficients.
    const PyValue a0 = den_trimmed.items()[0];
    KZ_TRY(PyValue den, divided(den_trimmed.items(), a0));
    KZ_TRY(PyValue num_scaled, divided(num_trimmed.items(), a0));
    // Padding lines up num[i] and den[i] on the same power of s, which the subtraction below
    // depends on. The first padded coefficient is then the direct term D, zero when the numerator
    // has the lower degree.
    KZ_TRY(PyValue num, coeffs_pad(num_scaled, PyValue::from_int(n + 1)));
    KZ_TRY(PyValue d, item_at(num, 0));

    // The coefficients of num - D den; the first is zero.
    std::vector<PyValue> remainder;
    // With num = [2, 7, 5] and the monic den = [1, 3, 2], D is 2 and the remainder is [0, 1, 1].
    for (std::int64_t i = 0; i <= n; ++i) {
        KZ_TRY(PyValue ni, item_at(num, i));
        KZ_TRY(PyValue di, item_at(den, i));
        KZ_TRY(PyValue ddi, kz::value_mul(d, di));
        KZ_TRY(PyValue ri, kz::value_sub(ni, ddi));
        remainder.push_back(std::move(ri));
    }

    KZ_TRY(const PyValue a,
           build_matrix(n, n, [](std::int64_t, std::int64_t) -> PyResult { return PyValue::from_float(0.0); }));
    std::vector<PyValue> top;
    for (std::int64_t k = 1; k <= n; ++k) {
        KZ_TRY(PyValue dk, item_at(den, k));
        KZ_TRY(PyValue neg, kz::value_neg(dk));
        top.push_back(std::move(neg));
    }
    // The whole first row is replaced by the negated denominator coefficients after the leading
    // one: den = [1, 3, 2] gives [-3, -2].
    KZ_CHECK(kz::value_setitem(a, PyValue::from_int(0), kz::new_list(std::move(top))));
    for (std::int64_t i = 1; i < n; ++i) {
        KZ_TRY(PyValue row, item_at(a, i));
        // The row shares its storage with a, so setting an entry through it changes the matrix
        // itself. The ones go just below the diagonal, giving [[-3, -2], [1, 0]] for the example.
        KZ_CHECK(kz::value_setitem(row, PyValue::from_int(i - 1), PyValue::from_float(1.0)));
    }

    std::vector<PyValue> b{PyValue::from_float(1.0)};
    for (std::int64_t i = 1; i < n; ++i) b.push_back(PyValue::from_float(0.0));
    // The first remainder is left out because D has already taken it to zero; the n others are C,
    // [1, 1] in the example.
    std::vector<PyValue> c(remainder.begin() + 1, remainder.end());
    return kz::new_tuple({a, kz::new_list(std::move(b)), kz::new_list(std::move(c)), d});
}

PyResult controllability_matrix(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::int64_t n, length_of(a));
    KZ_TRY(std::vector<PyValue> b_items, kz::value_to_vec(b));
    std::vector<PyValue> cols{kz::new_list(std::move(b_items))};
    for (std::int64_t k = 1; k < n; ++k) {
        // Each column is A times the one before, so no power of A is ever formed. The product is
        // complete before push_back, which may move the elements that cols.back() refers to.
        KZ_TRY(PyValue next, mat_vec(a, cols.back()));
        cols.push_back(std::move(next));
    }
    // Column j is A^j B.
    return build_matrix(n, n,
                        [&](std::int64_t i, std::int64_t j) { return item_at(cols[static_cast<std::size_t>(j)], i); });
}

PyResult ackermann_gain(const PyValue& a_in, const PyValue& b_in, const PyValue& alpha_in) {
    KZ_TRY(std::int64_t n, length_of(a_in));
    KZ_TRY(PyValue a, to_fraction_matrix(a_in));
    KZ_TRY(PyValue b, to_fraction_matrix(b_in));
    KZ_TRY(std::vector<PyValue> alpha_items, kz::value_to_vec(alpha_in));
    std::vector<PyValue> alpha;
    alpha.reserve(alpha_items.size());
    for (const PyValue& x : alpha_items) {
        KZ_TRY(PyValue f, kz::fraction_call(std::span<const PyValue>(&x, 1)));
        alpha.push_back(std::move(f));
    }

    // This check must precede the next one, since it guarantees that alpha[0] exists.
    KZ_CHECK(require(static_cast<std::int64_t>(alpha.size()) == n + 1,
                     "the desired characteristic polynomial must have degree n"));
    KZ_CHECK(require(!kz::value_eq(alpha[0], PyValue::from_int(0)),
                     "the desired polynomial's leading coefficient must not be zero"));
    // The monic polynomial with the same roots.
    KZ_TRY(PyValue monic, divided(alpha, alpha[0]));
    // This refers to the List held by monic, which must therefore outlive it. coeff[0] is 1 after
    // the division.
    const std::vector<PyValue>& coeff = monic.items();

    KZ_TRY(PyValue wc, controllability_matrix(a, b));
    KZ_TRY(PyValue rank, rank_exact(wc));
    // Full rank means that Wc is invertible, which the solve for y below needs.
    KZ_CHECK(require(kz::value_eq(rank, PyValue::from_int(n)), kNotControllable));

    // Phi = alpha(A) by Horner's scheme on matrices.
    KZ_TRY(PyValue identity, scaled_identity(PyValue::from_int(n), fraction_int(1)));
    // Starting from the identity accounts for the leading 1. For n = 2 the steps give A + c1 I,
    // then A^2 + c1 A + c2 I.
    KZ_TRY(PyValue phi, scaled_identity(PyValue::from_int(n), fraction_int(1)));
    for (std::int64_t k = 1; k <= n; ++k) {
        KZ_TRY(PyValue product, mat_mul(a, phi));
        KZ_TRY(PyValue shift, mat_scale(identity, coeff[static_cast<std::size_t>(k)]));
        KZ_TRY(phi, mat_add(product, shift));
    }

    // y = the last row of Wc^-1, from Wc^T y = e_n.
    std::vector<PyValue> e(static_cast<std::size_t>(n - 1), fraction_int(0));
    e.push_back(fraction_int(1));
    KZ_TRY(PyValue wct, mat_transpose(wc));
    // One solve replaces a full inverse. The true flag asks for the exact zero test, which also
    // lets solve_exact use its Fraction path.
    KZ_TRY(PyValue y, solve_exact(wct, kz::new_list(std::move(e)), PyValue::from_bool(true)));

    std::vector<PyValue> gain;
    gain.reserve(static_cast<std::size_t>(n));
    // Entry j of the gain is y times column j of Phi. For A = [[0, 1], [0, 0]], B = [0, 1] and
    // alpha = [1, 3, 2], y is [1, 0] and Phi is [[2, 3], [0, 2]], so the gain is [2, 3].
    for (std::int64_t j = 0; j < n; ++j) {
        std::vector<PyValue> terms;
        terms.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue yi, item_at(y, i));
            KZ_TRY(PyValue pij, item_at(phi, i, j));
            KZ_TRY(PyValue t, kz::value_mul(yi, pij));
            terms.push_back(std::move(t));
        }
        KZ_TRY(PyValue s, kz::builtin_sum(kz::new_list(std::move(terms)), std::nullopt));
        gain.push_back(std::move(s));
    }
    return kz::new_list(std::move(gain));
}

}  // namespace ctrl

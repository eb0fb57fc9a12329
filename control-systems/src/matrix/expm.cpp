// The matrix exponential by scaling and squaring around a truncated Taylor
// series, and the chopping of entries that are negligible against the
// largest one.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/matrix.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// The Taylor series stops after this many terms beyond the identity at most.
constexpr std::int64_t kMaxTerms = 29;

// Whether abs(x) <= tol * biggest.
kz::Result<bool> negligible(const PyValue& x, const PyValue& tol, const PyValue& biggest) {
    KZ_TRY(PyValue magnitude, kz::value_abs(x));
    KZ_TRY(PyValue threshold, kz::value_mul(tol, biggest));
    return kz::value_le(magnitude, threshold);
}

// ---- The float path ---------------------------------------------------------------

// A square matrix of doubles, row-major.
using Square = std::vector<double>;

// The n x n Floats of a matrix; nullopt for any other shape or kind of entry.
std::optional<Square> square_floats(const PyValue& m) {
    if (!m.is(Kind::List) || m.items().empty()) return std::nullopt;
    const std::size_t n = m.items().size();
    Square out;
    out.reserve(n * n);
    for (const PyValue& row : m.items()) {
        if (!row.is(Kind::List) || row.items().size() != n) return std::nullopt;
        for (const PyValue& x : row.items()) {
            if (!x.is(Kind::Float)) return std::nullopt;
            out.push_back(x.as_float());
        }
    }
    return out;
}

// sum() of Floats from the Int 0: the runtime's compensated summation.
double float_sum(const double* x, std::size_t count) {
    double s = 0.0;
    double c = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = s + x[i];
        if (std::fabs(s) >= std::fabs(x[i]))
            c = c + ((s - t) + x[i]);
        else
            c = c + ((x[i] - t) + s);
        s = t;
    }
    if (c == 0.0 || !std::isfinite(c)) return s;
    return s + c;
}

// mat_norm_inf: the first largest absolute row sum (n - 1 comparisons).
double norm_inf(const Square& m, std::size_t n, std::uint64_t& units) {
    std::vector<double> magnitudes(n);
    double best = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) magnitudes[j] = std::fabs(m[i * n + j]);
        const double row = float_sum(magnitudes.data(), n);
        if (i == 0 || best < row) best = row;
    }
    units += n - 1;
    return best;
}

// mat_mul of two n x n Float matrices: each entry's sum starts as 0 * A[0][0]
// and adds the products in order (1 + 2 n units per entry).
Square multiply(const Square& a, const Square& b, std::size_t n, std::uint64_t& units) {
    Square out(n * n);
    const double zero = 0.0 * a[0];
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double s = zero;
            for (std::size_t t = 0; t < n; ++t) {
                const double product = a[i * n + t] * b[t * n + j];
                s = s + product;
            }
            out[i * n + j] = s;
        }
    }
    units += n * n * (1 + 2 * n);
    return out;
}

PyValue float_rows(const Square& m, std::size_t n) {
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) rows.push_back(kz::new_float_list(std::span<const double>(&m[i * n], n)));
    return kz::new_list(std::move(rows));
}

// expm_scaling_squaring on native doubles for a square Float matrix, with
// the operations of the runtime path in the same order and its work units;
// nullopt for other matrices.
std::optional<PyResult> expm_floats(const PyValue& m) {
    std::optional<Square> a = square_floats(m);
    if (!a) return std::nullopt;
    const std::size_t n = m.items().size();
    std::uint64_t units = 0;
    auto settle = [&units]() { return kz::WorkBudget::charge(std::exchange(units, 0)); };
    auto fail = [&](kz::ErrorKind e) -> std::optional<PyResult> {
        if (auto s = settle(); !s.ok()) return PyResult(std::move(s).error());
        return PyResult(std::move(e));
    };

    double norm = norm_inf(*a, n, units);
    if (!std::isfinite(norm)) return fail(kz::value_error(kExpmNormNotFinite));
    std::int64_t s = 0;
    for (;;) {
        ++units;
        if (!(0.5 < norm)) break;
        norm = norm / 2.0;
        ++units;
        ++s;
    }
    PyResult power = kz::value_pow(F(2.0), PyValue::from_int(s));
    if (!power.ok()) return fail(std::move(power).error());
    const double p = power.value().as_float();
    ++units;
    if (p == 0.0) return fail(kz::zero_division_error());
    const double factor = 1.0 / p;
    Square x(n * n);
    for (std::size_t k = 0; k < n * n; ++k) x[k] = factor * (*a)[k];
    units += n * n;

    // E is the running sum, T the current term X^k / k!; the off-diagonal
    // zeros of both identities are products 0 * 1.0.
    Square e(n * n, 0.0 * 1.0);
    for (std::size_t i = 0; i < n; ++i) e[i * n + i] = 1.0;
    Square t = e;
    units += 2 * (n * n - n);
    for (std::int64_t k = 1; k <= kMaxTerms; ++k) {
        const Square product = multiply(t, x, n, units);
        const double inverse_k = 1.0 / static_cast<double>(k);
        ++units;
        for (std::size_t q = 0; q < n * n; ++q) t[q] = inverse_k * product[q];
        for (std::size_t q = 0; q < n * n; ++q) e[q] = e[q] + t[q];
        units += 2 * n * n;
        const double term_norm = norm_inf(t, n, units);
        const double sum_norm = norm_inf(e, n, units);
        const double threshold = 1e-18 * sum_norm;
        units += 2;
        if (term_norm <= threshold) break;
    }
    for (std::int64_t i = 0; i < s; ++i) e = multiply(e, e, n, units);
    if (auto status = settle(); !status.ok()) return PyResult(std::move(status).error());
    return PyResult(float_rows(e, n));
}

}  // namespace

PyResult expm_scaling_squaring(const PyValue& m) {
    if (auto fast = expm_floats(m)) return std::move(*fast);
    KZ_TRY(std::int64_t n, length_of(m));
    KZ_TRY(PyValue norm, mat_norm_inf(m));
    // An infinite norm would never be halved down to 0.5, and a NaN one
    // would skip the scaling and give a meaningless series: refuse both.
    KZ_TRY(double norm_value, kz::value_to_float(norm));
    KZ_CHECK(require(std::isfinite(norm_value), kExpmNormNotFinite));

    // The smallest s for which norm / 2^s is at most 0.5.
    std::int64_t s = 0;
    for (;;) {
        KZ_TRY(bool above, kz::value_lt(F(0.5), norm));
        if (!above) break;
        KZ_TRY(norm, kz::value_truediv(norm, F(2.0)));
        ++s;
    }
    KZ_TRY(PyValue power, kz::value_pow(F(2.0), PyValue::from_int(s)));
    KZ_TRY(PyValue factor, kz::value_truediv(F(1.0), power));
    KZ_TRY(PyValue x, mat_scale(m, factor));

    // E is the running sum, T the current term X^k / k!.
    KZ_TRY(PyValue e, scaled_identity(PyValue::from_int(n), F(1.0)));
    KZ_TRY(PyValue t, scaled_identity(PyValue::from_int(n), F(1.0)));
    for (std::int64_t k = 1; k <= kMaxTerms; ++k) {
        KZ_TRY(PyValue product, mat_mul(t, x));
        KZ_TRY(PyValue inverse_k, kz::value_truediv(F(1.0), PyValue::from_int(k)));
        KZ_TRY(t, mat_scale(product, inverse_k));
        KZ_TRY(e, mat_add(e, t));
        KZ_TRY(PyValue term_norm, mat_norm_inf(t));
        KZ_TRY(PyValue sum_norm, mat_norm_inf(e));
        KZ_TRY(PyValue threshold, kz::value_mul(F(1e-18), sum_norm));
        KZ_TRY(bool converged, kz::value_le(term_norm, threshold));
        if (converged) break;
    }
    for (std::int64_t i = 0; i < s; ++i) {
        KZ_TRY(e, mat_mul(e, e));
    }
    return e;
}

PyResult chop_small(const PyValue& values, const PyValue& tol) {
    KZ_TRY(std::vector<PyValue> items, kz::value_to_vec(values));
    std::vector<PyValue> magnitudes;
    for (const PyValue& item : items) {
        if (item.is(Kind::List)) {
            for (const PyValue& x : item.items()) {
                KZ_TRY(PyValue ax, kz::value_abs(x));
                magnitudes.push_back(std::move(ax));
            }
        } else {
            KZ_TRY(PyValue ax, kz::value_abs(item));
            magnitudes.push_back(std::move(ax));
        }
    }
    PyValue biggest = F(0.0);
    if (!magnitudes.empty()) {
        const PyValue all = kz::new_list(std::move(magnitudes));
        KZ_TRY(biggest, kz::builtin_min_max(std::span<const PyValue>(&all, 1), true));
    }

    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& item : items) {
        if (item.is(Kind::List)) {
            std::vector<PyValue> row;
            row.reserve(item.items().size());
            for (const PyValue& x : item.items()) {
                KZ_TRY(bool chop, negligible(x, tol, biggest));
                row.push_back(chop ? F(0.0) : x);
            }
            out.push_back(kz::new_list(std::move(row)));
        } else {
            KZ_TRY(bool chop, negligible(item, tol, biggest));
            out.push_back(chop ? F(0.0) : item);
        }
    }
    return kz::new_list(std::move(out));
}

PyResult tidy_matrix(const PyValue& m) {
    KZ_TRY(PyValue chopped, chop_small(m, F(1e-11)));
    return clean_output(chopped);
}

}  // namespace ctrl

// The continuous Lyapunov equation A^T P + P A + Q = 0 as one linear system
// in the entries of P, and the stability test of a state matrix from its
// exact characteristic polynomial.
#include <optional>
#include <utility>
#include <vector>

#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "flint_rows.h"
#include "float_solve.h"
#include "gauss_jordan.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The coefficients of the Kronecker system, written once for every number
// type: equation (i, j) is entry (i, j) of A^T P + P A, and for k = 0 .. n-1
// in this order A[k][i] is added to the coefficient of the unknown P[k][j],
// then A[k][j] to that of P[i][k] ((A^T P)[i][j] is the sum over k of
// A[k][i] P[k][j], (P A)[i][j] that of P[i][k] A[k][j]). add(i, j, unknown
// row, unknown column, A row, A column) makes one addition; the equations
// run in row-major order, those with i <= j only when `upper` is set.
template <class Add>
kz::Status kronecker_sum_terms(std::size_t n, bool upper, Add&& add) {
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = upper ? i : 0; j < n; ++j) {
            for (std::size_t k = 0; k < n; ++k) {
                KZ_CHECK(add(i, j, k, j, k, i));
                KZ_CHECK(add(i, j, i, k, k, j));
            }
        }
    }
    return kz::ok_status();
}

// Two additions per k of every equation.
std::uint64_t system_units(std::size_t n) { return 2 * n * n * n; }
// The discrete system on runtime values: per equation, the 1 added on its
// diagonal and a product and a subtraction per unknown.
std::uint64_t discrete_system_units(std::size_t n) { return n * n * (1 + 2 * n * n); }
// An addition and a division per entry of the symmetric part.
std::uint64_t symmetric_part_units(std::size_t n) { return 2 * n * n; }

// The augmented system [K | -vec(Q)] of an n x n A and Q (entries
// row-major), n^2 rows of n^2 + 1 entries, every coefficient starting from
// `zero` and the coefficients those of kronecker_sum_terms.
template <class Entries>
kz::Result<std::vector<typename Entries::T>> kronecker_system(Entries& e, const std::vector<typename Entries::T>& a,
                                                              const std::vector<typename Entries::T>& q, std::size_t n,
                                                              const typename Entries::T& zero) {
    using T = typename Entries::T;
    const std::size_t size = n * n;
    const std::size_t width = size + 1;
    std::vector<T> m(size * width, zero);
    KZ_CHECK(kronecker_sum_terms(
        n, false,
        [&](std::size_t i, std::size_t j, std::size_t k, std::size_t l, std::size_t r, std::size_t c) -> kz::Status {
            T& coefficient = m[(i * n + j) * width + k * n + l];
            ENTRY_TRY(coefficient, e.add(coefficient, a[r * n + c]));
            return kz::ok_status();
        }));
    for (std::size_t eq = 0; eq < size; ++eq) {
        ENTRY_TRY(m[eq * width + size], e.negate(q[eq]));
    }
    e.count(system_units(n));
    KZ_CHECK(e.settle());
    return m;
}

// The symmetric part (P + P^T) / 2 of the n x n P (row-major).
template <class Entries>
kz::Result<std::vector<typename Entries::T>> symmetric_part(Entries& e, const std::vector<typename Entries::T>& p,
                                                            std::size_t n) {
    std::vector<typename Entries::T> s;
    s.reserve(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            ENTRY_TRY(auto x, e.half_sum(p[i * n + j], p[j * n + i]));
            s.push_back(std::move(x));
        }
    }
    e.count(symmetric_part_units(n));
    KZ_CHECK(e.settle());
    return s;
}

// The n x n Floats of a matrix, row-major; nullopt for any other shape or
// kind of entry.
std::optional<std::vector<double>> square_floats(const PyValue& m, std::size_t n) {
    if (!m.is(kz::Kind::List) || m.items().size() != n) return std::nullopt;
    std::vector<double> out;
    out.reserve(n * n);
    for (const PyValue& row : m.items()) {
        if (!row.is(kz::Kind::List) || row.items().size() != n) return std::nullopt;
        for (const PyValue& x : row.items()) {
            if (!x.is(kz::Kind::Float)) return std::nullopt;
            out.push_back(x.as_float());
        }
    }
    return out;
}

// The n x n entries of a matrix of runtime values, row-major, by item
// access (Index for a missing row or entry).
kz::Result<std::vector<PyValue>> square_values(const PyValue& m, std::size_t n) {
    std::vector<PyValue> out;
    out.reserve(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue x, item_at(m, static_cast<std::int64_t>(i), static_cast<std::int64_t>(j)));
            out.push_back(std::move(x));
        }
    }
    return out;
}

// n row Lists of the n x n entries of s (row-major).
template <class Make>
PyValue matrix_rows(std::size_t n, Make&& make) {
    std::vector<PyValue> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<PyValue> row;
        row.reserve(n);
        for (std::size_t j = 0; j < n; ++j) row.push_back(make(i * n + j));
        rows.push_back(kz::new_list(std::move(row)));
    }
    return kz::new_list(std::move(rows));
}

// The float-mode solve for Float matrices on native doubles; nullopt for
// other entries.
std::optional<PyResult> lyapunov_floats(const PyValue& a, const PyValue& q, std::size_t n) {
    auto x = square_floats(a, n);
    auto w = square_floats(q, n);
    if (!x || !w) return std::nullopt;
    detail::FloatEntries e;
    auto m = kronecker_system(e, *x, *w, n, 0.0);
    if (!m.ok()) return PyResult(std::move(m).error());
    auto p = detail::solve_float_rows(std::move(m).value(), n * n, 1);
    if (!p.ok()) return PyResult(std::move(p).error());
    auto s = symmetric_part(e, p.value(), n);
    if (!s.ok()) return PyResult(std::move(s).error());
    const std::vector<double>& v = s.value();
    return PyResult(matrix_rows(n, [&v](std::size_t k) { return PyValue::from_float(v[k]); }));
}

// The solve for any other numbers, on runtime values: the system solved by
// solve_exact, which takes it to the kernel its entries call for.
PyResult lyapunov_values(const PyValue& a, const PyValue& q, const PyValue& exact) {
    KZ_TRY(std::int64_t rows, length_of(a));
    const auto n = static_cast<std::size_t>(rows);
    KZ_TRY(std::vector<PyValue> x, square_values(a, n));
    KZ_TRY(std::vector<PyValue> w, square_values(q, n));
    const PyValue zero = kz::value_truthy(exact) ? PyValue::from_rational(kz::Rational(0)) : PyValue::from_float(0.0);
    detail::ValueEntries e;
    KZ_TRY(std::vector<PyValue> m, kronecker_system(e, x, w, n, zero));
    const std::size_t size = n * n;
    const std::size_t width = size + 1;
    std::vector<PyValue> equations;
    std::vector<PyValue> rhs;
    equations.reserve(size);
    rhs.reserve(size);
    for (std::size_t eq = 0; eq < size; ++eq) {
        auto row = m.begin() + static_cast<std::ptrdiff_t>(eq * width);
        equations.push_back(
            kz::new_list(std::vector<PyValue>(std::make_move_iterator(row), std::make_move_iterator(row + size))));
        rhs.push_back(std::move(m[eq * width + size]));
    }
    KZ_TRY(PyValue p, solve_exact(kz::new_list(std::move(equations)), kz::new_list(std::move(rhs)), exact));
    KZ_TRY(std::vector<PyValue> s, symmetric_part(e, p.items(), n));
    return matrix_rows(n, [&s](std::size_t k) { return std::move(s[k]); });
}

// The position of the unknown P[k][l] = P[l][k] among the n (n + 1) / 2
// entries on and above the diagonal, row by row.
std::size_t upper_index(std::size_t n, std::size_t k, std::size_t l) {
    if (k > l) std::swap(k, l);
    return k * n - k * (k - 1) / 2 + (l - k);
}

// The two equations that the exact solve below takes: the continuous
// A^T P + P A + Q = 0 and the discrete A^T P A - P + Q = 0.
enum class Equation { continuous, discrete };

// Adds the coefficients of the equations in integers to `m`: with A = Z / d,
// d K(Z) for the continuous one (kronecker_sum_terms) and d^2 (I - Z^T (x)
// Z^T) for the discrete one (equation (i, j) of d^2 P - Z^T P Z, in which
// the unknown P[k][l] has the coefficient d^2 delta(i,k) delta(j,l) -
// Z[k][i] Z[l][j]). at(i, j, k, l) is the coefficient of the unknown P[k][l]
// in equation (i, j); the equations i <= j only when `upper` is set.
template <class At>
void integer_terms(Equation kind, std::size_t n, bool upper, detail::IntegerMatrix& z, const fmpz* d_squared, At&& at) {
    if (kind == Equation::continuous) {
        (void)kronecker_sum_terms(
            n, upper, [&](std::size_t i, std::size_t j, std::size_t k, std::size_t l, std::size_t r, std::size_t c) {
                fmpz* coefficient = at(i, j, k, l);
                fmpz_add(coefficient, coefficient, z.at(r, c));
                return kz::ok_status();
            });
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = upper ? i : 0; j < n; ++j) {
            fmpz* diagonal = at(i, j, i, j);
            fmpz_add(diagonal, diagonal, d_squared);
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t l = 0; l < n; ++l) {
                    fmpz* coefficient = at(i, j, k, l);
                    fmpz_submul(coefficient, z.at(k, i), z.at(l, j));
                }
        }
    }
}

// The exact solve of either equation for Fraction matrices on FLINT. A = Z / d
// and Q = W / e with integer Z and W. Both operators commute with the
// transpose, so the symmetric part S of the solution is the unique symmetric
// solution of the equation with Q replaced by (Q + Q^T) / 2, and the system
// is singular exactly when its restriction to symmetric P is (its
// eigenvalues are those of the full system: the sums, or products, of two
// eigenvalues of A). So S comes from the n (n + 1) / 2 equations i <= j in
// the unknowns on and above the diagonal: K(Z) y = -d (W + W^T) for the
// continuous equation, (d^2 I - Z^T (x) Z^T) y = d^2 (W + W^T) for the
// discrete one, and S = y / (2 e). A singular system is refused after the
// units of the full elimination up to its first dependent column. The work
// units are those of the solve on runtime values: building the n^2 x n^2
// system, solving it in full and taking the symmetric part; nullopt for
// other entries.
std::optional<PyResult> lyapunov_fractions(Equation kind, const PyValue& a, const PyValue& q, std::size_t n) {
    auto a_entries = detail::fraction_entries(a, n, n);
    auto q_entries = detail::fraction_entries(q, n, n);
    if (!a_entries || !q_entries) return std::nullopt;
    const bool continuous = kind == Equation::continuous;
    const std::uint64_t build_units = continuous ? system_units(n) : discrete_system_units(n);
    if (auto s = kz::WorkBudget::charge(build_units); !s.ok()) return PyResult(std::move(s).error());
    detail::use_flint_on_this_thread();
    detail::IntegerMatrix z(n, n);
    detail::IntegerMatrix w(n, n);
    detail::Integer d;
    detail::Integer e;
    detail::scale_common(*a_entries, z, d.get());
    detail::scale_common(*q_entries, w, e.get());
    detail::Integer d_squared;
    fmpz_mul(d_squared.get(), d.get(), d.get());

    const std::size_t unknowns = n * (n + 1) / 2;
    detail::IntegerMatrix k(unknowns, unknowns);
    detail::IntegerMatrix rhs(unknowns, 1);
    integer_terms(kind, n, true, z, d_squared.get(), [&](std::size_t i, std::size_t j, std::size_t uk, std::size_t ul) {
        return k.at(upper_index(n, i, j), upper_index(n, uk, ul));
    });
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            fmpz* b = rhs.at(upper_index(n, i, j), 0);
            fmpz_add(b, w.at(i, j), w.at(j, i));
            if (continuous) {
                fmpz_mul(b, b, d.get());
                fmpz_neg(b, b);
            } else {
                fmpz_mul(b, b, d_squared.get());
            }
        }
    }
    detail::RationalMatrix y(unknowns, 1);
    if (!fmpq_mat_solve_fmpz_mat(y.get(), k.get(), rhs.get())) {
        detail::IntegerMatrix full(n * n, n * n);
        integer_terms(kind, n, false, z, d_squared.get(),
                      [&](std::size_t i, std::size_t j, std::size_t uk, std::size_t ul) {
                          return full.at(i * n + j, uk * n + ul);
                      });
        const std::size_t dependent = detail::first_dependent_column(full);
        if (auto s = kz::WorkBudget::charge(detail::gauss_jordan_refusal_units(n * n, n * n + 1, dependent)); !s.ok())
            return PyResult(std::move(s).error());
        return PyResult(kz::value_error(detail::kSingular));
    }

    // S[i][j] = S[j][i] = y / (2 e), one value for both.
    detail::Integer twice_e;
    fmpz_mul_2exp(twice_e.get(), e.get(), 1);
    std::vector<PyValue> s(n * n);
    fmpq_t entry;
    fmpq_init(entry);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            fmpq_div_fmpz(entry, y.at(upper_index(n, i, j), 0), twice_e.get());
            s[i * n + j] = PyValue::from_rational(detail::to_rational(entry));
            s[j * n + i] = s[i * n + j];
        }
    }
    fmpq_clear(entry);
    PyValue rows = matrix_rows(n, [&s](std::size_t k) { return std::move(s[k]); });
    const std::uint64_t units = detail::gauss_jordan_units(n * n, n * n + 1) + symmetric_part_units(n);
    if (auto c = kz::WorkBudget::charge(units); !c.ok()) return PyResult(std::move(c).error());
    return PyResult(std::move(rows));
}

}  // namespace

PyResult lyapunov_solve(const PyValue& a, const PyValue& q, const PyValue& exact) {
    KZ_TRY(std::int64_t rows, length_of(a));
    if (rows > 0) {
        const auto n = static_cast<std::size_t>(rows);
        if (auto fast =
                kz::value_truthy(exact) ? lyapunov_fractions(Equation::continuous, a, q, n) : lyapunov_floats(a, q, n))
            return std::move(*fast);
    }
    return lyapunov_values(a, q, exact);
}

std::optional<PyResult> discrete_lyapunov_fractions(const PyValue& a, const PyValue& q) {
    // A failed length is left to the system, which fails with it.
    auto rows = length_of(a);
    if (!rows.ok() || rows.value() <= 0) return std::nullopt;
    return lyapunov_fractions(Equation::discrete, a, q, static_cast<std::size_t>(rows.value()));
}

PyResult is_stable_matrix(const PyValue& a) {
    // The Routh test on the exact characteristic polynomial: the signs of
    // computed roots, or a Routh test on coefficients rounded to floats, can
    // call a matrix with eigenvalues on the imaginary axis stable.
    KZ_TRY(PyValue exact_a, to_fraction_matrix(a));
    KZ_TRY(PyValue poly, char_poly(exact_a));
    return is_hurwitz_exact(poly.items()[0]);
}

}  // namespace ctrl

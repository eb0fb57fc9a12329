// Internal to the matrix toolkit: solve_exact's Gauss-Jordan elimination
// (and, in lyapunov.cpp, the continuous Lyapunov solve around it), written
// once over the entry type. Two entry types instantiate it:
//
//  - FloatEntries, native doubles, for systems of nothing but Floats. Its
//    operations cannot fail; the elimination counts the runtime operations
//    it stands for and charges them to the work budget before every exit.
//  - ValueEntries, runtime values of any numeric kind (Ints, Fractions,
//    Floats, mixed), through the runtime's generic arithmetic, which charges
//    every operation itself and reports its own errors.
//
// Both perform the same operations in the same order, so a system of Floats
// gives the same bits, refusals and work units in either. Exact systems of
// Fractions do not come here: they are solved on FLINT (elimination.cpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ctrl/lib/values.h"
#include "kz/py.h"

namespace ctrl::detail {

inline constexpr const char* kSingular = "the matrix is singular";

// The units that the elimination of an n x width augmented matrix with an
// exact zero test charges when every entry it meets is nonzero: per column
// k the n - 1 - k pivot comparisons, per other row a quotient, `width`
// products and `width` differences, and the n (width - n) divisions of the
// solution. The exact kernels charge this fixed function of the sizes.
inline std::uint64_t gauss_jordan_units(std::uint64_t n, std::uint64_t width) {
    return n * (n - 1) / 2 + n * (n - 1) * (1 + 2 * width) + n * (width - n);
}
// The units charged up to the refusal of a singular matrix whose column k0
// is the first one that depends on the columns before it: the elimination
// runs through columns 0 .. k0 - 1 and finds no pivot in column k0.
inline std::uint64_t gauss_jordan_refusal_units(std::uint64_t n, std::uint64_t width, std::uint64_t k0) {
    // Pivot comparisons of columns 0 .. k0: (n - 1) + ... + (n - 1 - k0).
    const std::uint64_t comparisons = (k0 + 1) * (n - 1) - k0 * (k0 + 1) / 2;
    return comparisons + k0 * (n - 1) * (1 + 2 * width);
}

// ---- The entry types ------------------------------------------------------------

// Native doubles: the operations of the runtime on Floats, counted.
struct FloatEntries {
    using T = double;
    std::uint64_t units = 0;

    void count(std::uint64_t k) { units += k; }
    // Charges what was counted; the work limit's error when it runs out.
    kz::Status settle() { return kz::WorkBudget::charge(std::exchange(units, 0)); }

    static double magnitude(double x) { return std::abs(x); }
    static bool less(double a, double b) { return a < b; }
    static bool is_zero(double x) { return x == 0.0; }
    // The first largest magnitude, by the comparisons of max().
    static double largest(std::span<const double> xs) {
        double best = xs[0];
        for (double x : xs.subspan(1))
            if (best < x) best = x;
        return best;
    }
    // Whether |pivot| <= 1e-13 max(scale, 1e-300).
    static bool negligible(double pivot_abs, double scale) {
        const double floored = scale < 1e-300 ? 1e-300 : scale;
        return pivot_abs <= 1e-13 * floored;
    }
    static double add(double a, double b) { return a + b; }
    static double negate(double a) { return -a; }
    static double divide(double a, double b) { return a / b; }
    static double multiply(double a, double b) { return a * b; }
    static double subtract(double a, double b) { return a - b; }
    // (a + b) / 2, the true division by the integer 2.
    static double half_sum(double a, double b) { return (a + b) / 2.0; }
    static kz::Result<double> quotient(double a, double b) {
        if (b == 0.0) return kz::zero_division_error();
        return a / b;
    }
};

// Runtime values: every operation is the runtime's, which charges itself.
struct ValueEntries {
    using T = kz::PyValue;

    static void count(std::uint64_t) {}
    static kz::Status settle() { return kz::ok_status(); }

    static kz::PyResult magnitude(const kz::PyValue& x) { return kz::value_abs(x); }
    static kz::Result<bool> less(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_lt(a, b); }
    static bool is_zero(const kz::PyValue& x) { return ctrl::is_zero(x); }
    static kz::PyResult largest(std::span<const kz::PyValue> xs) {
        const kz::PyValue all = kz::new_list(std::vector<kz::PyValue>(xs.begin(), xs.end()));
        return kz::builtin_min_max(std::span<const kz::PyValue>(&all, 1), true);
    }
    static kz::Result<bool> negligible(const kz::PyValue& pivot_abs, const kz::PyValue& scale) {
        const kz::PyValue candidates[] = {scale, kz::PyValue::from_float(1e-300)};
        KZ_TRY(kz::PyValue floored, kz::builtin_min_max(candidates, true));
        KZ_TRY(kz::PyValue tolerance, kz::value_mul(kz::PyValue::from_float(1e-13), floored));
        return kz::value_le(pivot_abs, tolerance);
    }
    static kz::PyResult add(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_add(a, b); }
    static kz::PyResult negate(const kz::PyValue& a) { return kz::value_neg(a); }
    static kz::PyResult divide(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_truediv(a, b); }
    static kz::PyResult multiply(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_mul(a, b); }
    static kz::PyResult subtract(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_sub(a, b); }
    static kz::PyResult half_sum(const kz::PyValue& a, const kz::PyValue& b) {
        KZ_TRY(kz::PyValue sum, kz::value_add(a, b));
        return kz::value_truediv(sum, kz::PyValue::from_int(2));
    }
    static kz::PyResult quotient(const kz::PyValue& a, const kz::PyValue& b) { return kz::value_truediv(a, b); }
};

// An operation's value, whether it was given plainly or as a Result.
template <class X>
struct IsResult : std::false_type {};
template <class X, class E>
struct IsResult<kz::Result<X, E>> : std::true_type {};
template <class X>
X entry_value(X&& x) {
    return std::forward<X>(x);
}
template <class X>
X entry_value(kz::Result<X>&& r) {
    return std::move(r).value();
}

// ENTRY_TRY(decl, expr): KZ_TRY for an operation of either entry type; for
// an operation that cannot fail it is a plain definition.
#define ENTRY_TRY_IMPL_(tmp, decl, expr)                            \
    auto tmp = (expr);                                              \
    if constexpr (::ctrl::detail::IsResult<decltype(tmp)>::value) { \
        if (!tmp.ok()) return std::move(tmp).error();               \
    }                                                               \
    decl = ::ctrl::detail::entry_value(std::move(tmp))
#define ENTRY_TRY(decl, expr) ENTRY_TRY_IMPL_(KZ_CONCAT_(entry_try_, __LINE__), decl, expr)

// ---- The elimination --------------------------------------------------------------

// Gauss-Jordan elimination of the n x width augmented matrix m (row-major,
// the n x n A and then width - n right-hand sides) with partial pivoting,
// and the solution: the n x (width - n) quotients M[i][n + c] / M[i][i],
// row-major. `exact_test` calls a pivot zero when it is exactly zero,
// otherwise when |pivot| <= 1e-13 max(s, 1e-300), s the largest magnitude
// in A; a zero pivot refuses with "the matrix is singular".
template <class Entries>
kz::Result<std::vector<typename Entries::T>> gauss_jordan(Entries& e, std::vector<typename Entries::T> m, std::size_t n,
                                                          std::size_t width, bool exact_test) {
    using T = typename Entries::T;
    auto at = [&m, width](std::size_t i, std::size_t j) -> T& { return m[i * width + j]; };
    auto refuse = [&e](kz::ErrorKind error) -> kz::ErrorKind {
        if (auto s = e.settle(); !s.ok()) return std::move(s).error();
        return error;
    };

    // The scale of the relative zero test, formed once from A alone: the
    // first largest magnitude, by the n^2 - 1 comparisons of max().
    T scale{};
    if (!exact_test) {
        std::vector<T> magnitudes;
        magnitudes.reserve(n * n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                ENTRY_TRY(T x, e.magnitude(at(i, j)));
                magnitudes.push_back(std::move(x));
            }
        }
        ENTRY_TRY(scale, e.largest(magnitudes));
        e.count(n * n - 1);
    }

    for (std::size_t k = 0; k < n; ++k) {
        // Partial pivoting: a lower row replaces the pivot row only when it
        // is strictly larger in magnitude (one comparison per lower row).
        std::size_t p = k;
        ENTRY_TRY(T pivot_abs, e.magnitude(at(k, k)));
        for (std::size_t r = k + 1; r < n; ++r) {
            ENTRY_TRY(T x, e.magnitude(at(r, k)));
            ENTRY_TRY(const bool larger, e.less(pivot_abs, x));
            if (larger) {
                p = r;
                pivot_abs = std::move(x);
            }
        }
        e.count(n - 1 - k);
        bool zero_pivot = false;
        if (exact_test) {
            zero_pivot = e.is_zero(at(p, k));
        } else {
            // max(s, 1e-300), 1e-13 times it and the <= test.
            ENTRY_TRY(zero_pivot, e.negligible(pivot_abs, scale));
            e.count(3);
        }
        if (zero_pivot) return refuse(kz::value_error(kSingular));
        if (p != k)
            for (std::size_t j = 0; j < width; ++j) std::swap(at(k, j), at(p, j));

        // Elimination above and below the pivot; a row whose entry in the
        // pivot column is exactly zero is left as it is.
        for (std::size_t r = 0; r < n; ++r) {
            if (r == k || e.is_zero(at(r, k))) continue;
            ENTRY_TRY(const T f, e.divide(at(r, k), at(k, k)));
            for (std::size_t j = 0; j < width; ++j) {
                ENTRY_TRY(const T fb, e.multiply(f, at(k, j)));
                ENTRY_TRY(at(r, j), e.subtract(at(r, j), fb));
            }
            e.count(1 + 2 * width);
        }
    }

    // The left block is diagonal now: X[i][c] = M[i][n + c] / M[i][i].
    const std::size_t rhs_count = width - n;
    std::vector<T> x;
    x.reserve(n * rhs_count);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < rhs_count; ++c) {
            e.count(1);
            auto q = e.quotient(at(i, n + c), at(i, i));
            if (!q.ok()) return refuse(std::move(q).error());
            x.push_back(std::move(q).value());
        }
    }
    KZ_CHECK(e.settle());
    return x;
}

}  // namespace ctrl::detail

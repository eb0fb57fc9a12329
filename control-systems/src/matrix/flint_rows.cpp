// Fractions in and out of FLINT's integer matrices.
#include "flint_rows.h"

#include <flint/flint.h>

namespace ctrl::detail {

using kz::Kind;
using kz::PyValue;

void use_flint_on_this_thread() {
    // FLINT keeps per-thread caches of integers; a thread that ends without
    // freeing them would leave them behind.
    struct Cleanup {
        ~Cleanup() { flint_cleanup(); }
    };
    thread_local Cleanup cleanup;
    (void)cleanup;
}

std::optional<std::vector<const kz::Rational*>> fraction_entries(const PyValue& a, std::size_t rows, std::size_t cols) {
    if (!a.is(Kind::List) || a.items().size() != rows) return std::nullopt;
    std::vector<const kz::Rational*> out;
    out.reserve(rows * cols);
    for (const PyValue& row : a.items()) {
        if (!row.is(Kind::List) || row.items().size() != cols) return std::nullopt;
        for (const PyValue& x : row.items()) {
            if (!x.is(Kind::Fraction)) return std::nullopt;
            out.push_back(&x.rational());
        }
    }
    return out;
}

void set_integer(fmpz* out, const mpz_class& x) { fmpz_set_mpz(out, x.get_mpz_t()); }

namespace {

// The least common multiple of the denominators of xs.
void denominators_lcm(std::span<const kz::Rational* const> xs, fmpz* out) {
    Integer den;
    fmpz_one(out);
    for (const kz::Rational* x : xs) {
        if (mpz_cmp_ui(x->get_den_mpz_t(), 1) == 0) continue;
        set_integer(den.get(), x->get_den());
        fmpz_lcm(out, out, den.get());
    }
}

// out = x * d for the fraction x and a multiple d of its denominator.
void scaled(fmpz* out, const kz::Rational& x, const fmpz* d) {
    Integer t;
    set_integer(t.get(), x.get_den());
    fmpz_divexact(t.get(), d, t.get());
    set_integer(out, x.get_num());
    fmpz_mul(out, out, t.get());
}

}  // namespace

void scale_rows(std::span<const kz::Rational* const> xs, std::size_t rows, std::size_t cols, IntegerMatrix& out,
                fmpz* row_factors) {
    if (row_factors) fmpz_one(row_factors);
    Integer d;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto row = xs.subspan(i * cols, cols);
        denominators_lcm(row, d.get());
        for (std::size_t j = 0; j < cols; ++j) scaled(out.at(i, j), *row[j], d.get());
        if (row_factors) fmpz_mul(row_factors, row_factors, d.get());
    }
}

void scale_common(std::span<const kz::Rational* const> xs, IntegerMatrix& out, fmpz* d) {
    denominators_lcm(xs, d);
    const std::size_t cols = out.cols();
    for (std::size_t k = 0; k < xs.size(); ++k) scaled(out.at(k / cols, k % cols), *xs[k], d);
}

kz::Rational to_rational(const fmpz* num, const fmpz* den) {
    kz::Rational r;
    fmpz_get_mpz(r.get_num_mpz_t(), num);
    fmpz_get_mpz(r.get_den_mpz_t(), den);
    r.canonicalize();
    return r;
}

kz::Rational to_rational(const fmpq* q) {
    kz::Rational r;
    fmpz_get_mpz(r.get_num_mpz_t(), fmpq_numref(q));
    fmpz_get_mpz(r.get_den_mpz_t(), fmpq_denref(q));
    return r;
}

std::size_t first_dependent_column(const IntegerMatrix& a) {
    // The reduced row echelon form is unique; its pivot columns are the
    // columns independent of the ones before them, in increasing order.
    IntegerMatrix reduced(a.rows(), a.cols());
    Integer den;
    const auto rank = static_cast<std::size_t>(fmpz_mat_rref(reduced.get(), den.get(), a.get()));
    std::size_t column = 0;
    for (std::size_t i = 0; i < rank; ++i, ++column) {
        std::size_t pivot = column;
        while (fmpz_is_zero(reduced.at(i, pivot))) ++pivot;
        if (pivot != column) break;
    }
    return column;
}

}  // namespace ctrl::detail

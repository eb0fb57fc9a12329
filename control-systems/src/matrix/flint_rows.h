// Internal to the matrix toolkit: matrices of Fractions on FLINT's integer
// matrices, for the exact kernels (rank, determinant, linear solve,
// characteristic polynomial, Lyapunov systems). A matrix of fractions enters
// as integers, each row or the whole matrix multiplied by a common multiple
// of its denominators, and its results leave as GMP fractions; no FLINT
// value outlives the call that made it.
#pragma once

#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// Frees FLINT's caches of the calling thread when that thread ends; every
// kernel that computes on FLINT numbers calls it first.
void use_flint_on_this_thread();

// An owned fmpz_t.
class Integer {
public:
    Integer() { fmpz_init(v_); }
    ~Integer() { fmpz_clear(v_); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    fmpz* get() { return v_; }
    const fmpz* get() const { return v_; }

private:
    fmpz_t v_;
};

// An owned fmpz_mat_t of rows x cols integers, zero at first.
class IntegerMatrix {
public:
    IntegerMatrix(std::size_t rows, std::size_t cols) {
        fmpz_mat_init(m_, static_cast<slong>(rows), static_cast<slong>(cols));
    }
    ~IntegerMatrix() { fmpz_mat_clear(m_); }
    IntegerMatrix(const IntegerMatrix&) = delete;
    IntegerMatrix& operator=(const IntegerMatrix&) = delete;
    std::size_t rows() const { return static_cast<std::size_t>(fmpz_mat_nrows(m_)); }
    std::size_t cols() const { return static_cast<std::size_t>(fmpz_mat_ncols(m_)); }
    fmpz* at(std::size_t i, std::size_t j) { return fmpz_mat_entry(m_, i, j); }
    const fmpz* at(std::size_t i, std::size_t j) const { return fmpz_mat_entry(m_, i, j); }
    fmpz_mat_struct* get() { return m_; }
    const fmpz_mat_struct* get() const { return m_; }

private:
    fmpz_mat_t m_;
};

// An owned fmpq_mat_t of rows x cols fractions, zero at first.
class RationalMatrix {
public:
    RationalMatrix(std::size_t rows, std::size_t cols) {
        fmpq_mat_init(m_, static_cast<slong>(rows), static_cast<slong>(cols));
    }
    ~RationalMatrix() { fmpq_mat_clear(m_); }
    RationalMatrix(const RationalMatrix&) = delete;
    RationalMatrix& operator=(const RationalMatrix&) = delete;
    fmpq* at(std::size_t i, std::size_t j) { return fmpq_mat_entry(m_, i, j); }
    fmpq_mat_struct* get() { return m_; }

private:
    fmpq_mat_t m_;
};

// The fractions of a List of `rows` Lists of `cols` Fractions each,
// row-major (pointers into the values, which must outlive them); nullopt
// for any other shape or kind of entry.
std::optional<std::vector<const kz::Rational*>> fraction_entries(const kz::PyValue& a, std::size_t rows,
                                                                 std::size_t cols);

// The rows x cols integers of the fractions xs (row-major): each row times
// the least common multiple of its denominators, so that every row keeps
// its direction (ranks, solutions and the zero tests stay those of the
// fractions). When `row_factors` is given, their product goes into it.
void scale_rows(std::span<const kz::Rational* const> xs, std::size_t rows, std::size_t cols, IntegerMatrix& out,
                fmpz* row_factors = nullptr);

// The integers d x of the fractions xs (row-major, into `out`), d the least
// common multiple of all denominators, which goes into `d`.
void scale_common(std::span<const kz::Rational* const> xs, IntegerMatrix& out, fmpz* d);

// num / den as a canonical GMP fraction (den nonzero).
kz::Rational to_rational(const fmpz* num, const fmpz* den);
// A canonical fmpq as a GMP fraction.
kz::Rational to_rational(const fmpq* q);
// An integer as an fmpz.
void set_integer(fmpz* out, const mpz_class& x);

// The index of the first column of a that is a linear combination of the
// columns before it (a column of zeros is one), or a.cols() when all
// columns are independent. Every elimination that takes its pivots column
// by column, whatever its pivot choice, finds its first column without a
// pivot there.
std::size_t first_dependent_column(const IntegerMatrix& a);

}  // namespace ctrl::detail

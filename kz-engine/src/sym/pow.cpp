// Canonical powers: trivial exponents, powers of e and of complex infinity,
// even powers of absolute values, square roots of even powers, exact powers
// of rationals with perfect powers pulled out of roots, and integer powers of
// powers and products.
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "build.h"
#include "kz/sym.h"

namespace kz {

namespace {

std::uint64_t bit_length(const BigInt& v) { return v == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }

// The runtime's measure of an exact power too large to compute: its size in
// bits would exceed kMaxIntegerBits.
bool power_too_large(const BigInt& v, const BigInt& e) {
    const std::uint64_t bits = bit_length(v);
    if (bits <= 1) return false;
    return e > BigInt(static_cast<unsigned long>(kMaxIntegerBits / (bits - 1)));
}

bool fits_i64(const BigInt& v) { return mpz_fits_slong_p(v.get_mpz_t()) != 0; }

// v ** e for e >= 0 that the caller has checked for size; |v| = 1 by parity.
BigInt int_power(const BigInt& v, const BigInt& e) {
    if (abs(v) == 1) return v < 0 && mpz_odd_p(e.get_mpz_t()) ? BigInt(-1) : BigInt(1);
    BigInt r;
    mpz_pow_ui(r.get_mpz_t(), v.get_mpz_t(), e.get_ui());
    return r;
}

// b ** n for an integer n of either sign, b != 0; nothing beyond the size
// limit.
std::optional<Rational> exact_power(const Rational& b, const BigInt& n) {
    const BigInt m = abs(n);
    if (power_too_large(b.get_num(), m) || power_too_large(b.get_den(), m)) return std::nullopt;
    BigInt num = int_power(b.get_num(), m);
    BigInt den = int_power(b.get_den(), m);
    if (n < 0) {
        std::swap(num, den);
        if (den < 0) {
            num = -num;
            den = -den;
        }
    }
    // Powers of coprime parts stay coprime.
    return Rational(num, den);
}

// The primes below 100000, for the trial division of extract_root.
const std::vector<std::uint32_t>& small_primes() {
    static const std::vector<std::uint32_t> primes = [] {
        constexpr std::uint32_t kLimit = 99999;
        std::vector<bool> composite(kLimit + 1, false);
        std::vector<std::uint32_t> p;
        for (std::uint32_t d = 2; d <= kLimit; ++d) {
            if (composite[d]) continue;
            p.push_back(d);
            for (std::uint64_t k = std::uint64_t{d} * d; k <= kLimit; k += d) composite[k] = true;
        }
        return p;
    }();
    return primes;
}

}  // namespace

std::pair<BigInt, BigInt> extract_root(const BigInt& n, std::uint32_t q) {
    BigInt x = 1;
    BigInt m = n;
    BigInt dq;
    // A composite d cannot divide once its prime factors' q-th powers are
    // out, and once d**q exceeds m no larger d can divide either: trying the
    // primes until then gives what trying every d up to 99999 gives.
    for (const std::uint32_t d : small_primes()) {
        if (mpz_cmp_ui(m.get_mpz_t(), std::uint64_t{d} * d) < 0) break;
        // d**q >= 2**((bits(d) - 1) * q) > m when that exponent reaches bits(m).
        const auto d_bits = static_cast<std::uint64_t>(std::bit_width(d));
        if ((d_bits - 1) * std::uint64_t{q} >= bit_length(m)) break;
        if (!mpz_divisible_ui_p(m.get_mpz_t(), d)) continue;
        mpz_ui_pow_ui(dq.get_mpz_t(), d, q);
        while (mpz_divisible_p(m.get_mpz_t(), dq.get_mpz_t())) {
            mpz_divexact(m.get_mpz_t(), m.get_mpz_t(), dq.get_mpz_t());
            x *= d;
        }
    }
    BigInt s;
    if (mpz_root(s.get_mpz_t(), m.get_mpz_t(), q) != 0) {
        x *= s;
        m = 1;
    }
    return {x, m};
}

std::optional<SymExpr> sym_rational_pow(const Rational& b, const Rational& e) {
    if (is_integral(e)) {
        const BigInt& n = e.get_num();
        if (!fits_i64(n)) return std::nullopt;
        if (b == 0) return n > 0 ? sym_zero() : SymExpr::complex_infinity();
        auto r = exact_power(b, n);
        if (!r) return std::nullopt;
        return SymExpr::number(std::move(*r));
    }
    if (b < 0) return std::nullopt;
    if (b == 0) return e > 0 ? sym_zero() : SymExpr::complex_infinity();
    const BigInt& p = e.get_num();
    const BigInt& den = e.get_den();
    if (!mpz_fits_ulong_p(den.get_mpz_t()) || den.get_ui() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto q = static_cast<std::uint32_t>(den.get_ui());
    BigInt k;
    mpz_fdiv_q(k.get_mpz_t(), p.get_mpz_t(), den.get_mpz_t());
    if (!fits_i64(k)) return std::nullopt;
    const BigInt r = p - k * den;

    Rational whole = 1;
    if (k != 0) {
        auto bk = exact_power(b, k);
        if (!bk) return std::nullopt;
        whole = std::move(*bk);
    }
    auto [xn, mn] = extract_root(b.get_num(), q);
    auto [xd, md] = extract_root(b.get_den(), q);
    Rational root(xn, xd);
    root.canonicalize();
    auto root_power = exact_power(root, r);
    if (!root_power) return std::nullopt;
    Rational coeff = whole * *root_power;

    const Rational frac(r, den);
    std::vector<SymExpr> rest;
    if (mn != 1) rest.push_back(SymBuild::pow_node(SymExpr::number(Rational(mn)), SymExpr::number(frac)));
    if (md != 1) rest.push_back(SymBuild::pow_node(SymExpr::number(Rational(md)), SymExpr::number(-frac)));
    if (rest.empty()) return SymExpr::number(std::move(coeff));
    // The numerator's root stays first: this product is not re-sorted.
    SymExpr term = rest.size() == 1 ? std::move(rest[0]) : SymBuild::mul_node(std::move(rest));
    return scale_term(coeff, std::move(term));
}

namespace {

bool is_even_integer(const Rational& r) { return is_integral(r) && mpz_even_p(r.get_num_mpz_t()); }

}  // namespace

SymExpr make_pow(SymExpr base, SymExpr exponent) {
    if (base.is(SymKind::NaN) || exponent.is(SymKind::NaN)) return SymExpr::nan();
    if (exponent.is_number()) {
        if (exponent.number() == 0) return sym_one();
        if (exponent.number() == 1) return base;
    }
    if (is_one(base)) return sym_one();
    if (base.is(SymKind::E)) return apply_function(FuncKind::Exp, std::move(exponent));
    if (base.is(SymKind::ComplexInfinity)) {
        if (!exponent.is_number()) return SymExpr::nan();
        return exponent.number() < 0 ? sym_zero() : SymExpr::complex_infinity();
    }
    if (!exponent.is_number()) return SymBuild::pow_node(std::move(base), std::move(exponent));
    const Rational& e = exponent.number();

    if (base.is(SymKind::Func) && base.func() == FuncKind::Abs && is_even_integer(e))
        return make_pow(base.arg(), std::move(exponent));
    if (base.is(SymKind::Pow) && e == Rational(1, 2)) {
        const SymExpr& m = base.exponent();
        if (m.is_number() && m.number() > 0 && is_even_integer(m.number()) && !has_no_symbols(base.base())) {
            Rational half_m = m.number() / 2;
            return make_pow(apply_function(FuncKind::Abs, base.base()), SymExpr::number(std::move(half_m)));
        }
    }
    if (base.is_number()) {
        if (auto r = sym_rational_pow(base.number(), e)) return std::move(*r);
        if (base.number() == 0) return e < 0 ? SymExpr::complex_infinity() : sym_zero();
    }
    if (is_integral(e)) {
        if (base.is(SymKind::Func) && base.func() == FuncKind::Exp)
            return apply_function(FuncKind::Exp, make_mul2(base.arg(), std::move(exponent)));
        if (base.is(SymKind::Pow)) return make_pow(base.base(), make_mul2(base.exponent(), std::move(exponent)));
        if (base.is(SymKind::Mul)) {
            std::vector<SymExpr> factors;
            factors.reserve(base.operands().size());
            for (const SymExpr& f : base.operands()) factors.push_back(make_pow(f, exponent));
            return make_mul(std::move(factors));
        }
    }
    return SymBuild::pow_node(std::move(base), std::move(exponent));
}

}  // namespace kz

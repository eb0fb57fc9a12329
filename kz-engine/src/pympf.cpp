// Multi-precision floats on the arbitrary-precision binary floating-point
// library. The conversions into the form, the cases of powers the library
// answers differently (powers of zero, negative bases) and the conversion
// back to binary64 are decided here; the library does the rounding
// arithmetic.
#include "kz/pympf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kz {

namespace {

constexpr mpfr_rnd_t kRound = MPFR_RNDN;

PyResult float_of(const MpfNumber& x) { return PyValue::from_float(mpf_to_float(x.get())); }

// x ** y at 117 bits.
PyResult mpf_power(const MpfNumber& x, const MpfNumber& y) {
    MpfNumber r(kMpfArithBits);
    if (mpfr_integer_p(y.get())) {
        const double n = mpf_to_float(y.get());
        if (std::fabs(n) < 1e9) {
            const auto k = static_cast<long>(n);
            if (k >= 0) {
                mpfr_pow_ui(r.get(), x.get(), static_cast<unsigned long>(k), kRound);
                return float_of(r);
            }
            if (mpfr_zero_p(x.get())) return zero_division_error();
            MpfNumber t(kMpfArithBits);
            mpfr_pow_ui(t.get(), x.get(), static_cast<unsigned long>(-k), kRound);
            mpfr_ui_div(r.get(), 1, t.get(), kRound);
            return float_of(r);
        }
    }
    if (mpfr_zero_p(x.get())) {
        // Whatever the sign of the zero: a negative or -infinite exponent has
        // no value, any other (positive, +infinity, NaN) gives zero.
        if (!mpfr_nan_p(y.get()) && mpfr_sgn(y.get()) < 0) return zero_division_error();
        return PyValue::from_float(0.0);
    }
    if (!mpfr_nan_p(x.get()) && mpfr_signbit(x.get()))
        return unsupported_error("a complex power (mpc) of a negative mpf");
    MpfConsts::current();
    mpfr_pow(r.get(), x.get(), y.get(), kRound);
    return float_of(r);
}

}  // namespace

// ---- Numbers and payloads ------------------------------------------------------

MpfNumber::MpfNumber(mpfr_prec_t bits) { mpfr_init2(v_, bits); }

MpfNumber::MpfNumber(const MpfNumber& o) {
    mpfr_init2(v_, mpfr_get_prec(o.v_));
    mpfr_set(v_, o.v_, kRound);
}

MpfNumber::MpfNumber(MpfNumber&& o) noexcept {
    mpfr_init2(v_, MPFR_PREC_MIN);
    mpfr_swap(v_, o.v_);
}

MpfNumber& MpfNumber::operator=(const MpfNumber& o) {
    if (this != &o) {
        mpfr_set_prec(v_, mpfr_get_prec(o.v_));
        mpfr_set(v_, o.v_, kRound);
    }
    return *this;
}

MpfNumber& MpfNumber::operator=(MpfNumber&& o) noexcept {
    mpfr_swap(v_, o.v_);
    return *this;
}

MpfNumber::~MpfNumber() { mpfr_clear(v_); }

PyValue new_mpf(MpfNumber x) { return PyValue::from_payload(Kind::Mpf, new MpfData(std::move(x))); }

// ---- Per-thread constants ------------------------------------------------------

MpfConsts::MpfConsts() {
    // The library keeps its constants in per-thread caches only when it was
    // built for threads; shared caches would need a lock this runtime does
    // not take.
    if (!mpfr_buildopt_tls_p()) {
        std::fputs("mpmath constants\n", stderr);
        std::abort();
    }
}

MpfConsts::~MpfConsts() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }

MpfConsts& MpfConsts::current() {
    thread_local MpfConsts consts;
    return consts;
}

// ---- Conversions ---------------------------------------------------------------

MpfNumber mpf_text_convert(std::string_view decimal, mpfr_prec_t bits) {
    MpfConsts::current();
    MpfNumber r(bits);
    const std::string_view digits = decimal.substr(!decimal.empty() && decimal[0] == '-' ? 1 : 0);
    bool valid = !digits.empty();
    for (char c : digits) valid = valid && c >= '0' && c <= '9';
    const std::string text(decimal);
    if (!valid || mpfr_set_str(r.get(), text.c_str(), 10, kRound) != 0) mpfr_set_nan(r.get());
    return r;
}

std::optional<MpfNumber> value_to_mpf(const PyValue& v) {
    MpfNumber r(kMpfConvertBits);
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: mpfr_set_si(r.get(), v.small_int(), kRound); return r;
    case Kind::Float: mpfr_set_d(r.get(), v.as_float(), kRound); return r;
    // Rounding an integer directly gives the same nearest 64-bit number as
    // reading its decimal text, without writing the text.
    case Kind::BigInt: mpfr_set_z(r.get(), v.bigint().get_mpz_t(), kRound); return r;
    case Kind::Fraction: {
        // Numerator and denominator are each rounded to 64 bits before the
        // division, which rounds a third time.
        MpfNumber num(kMpfConvertBits);
        MpfNumber den(kMpfConvertBits);
        mpfr_set_z(num.get(), v.rational().get_num_mpz_t(), kRound);
        mpfr_set_z(den.get(), v.rational().get_den_mpz_t(), kRound);
        mpfr_div(r.get(), num.get(), den.get(), kRound);
        return r;
    }
    case Kind::Mpf: return v.payload_as<MpfData>().v;
    default: return std::nullopt;
    }
}

double mpf_to_float(mpfr_srcptr x) {
    if (mpfr_nan_p(x)) return std::numeric_limits<double>::quiet_NaN();
    if (mpfr_inf_p(x))
        return mpfr_signbit(x) ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (mpfr_zero_p(x)) return 0.0;
    static_assert(GMP_NUMB_BITS == 64, "mantissa words are 64 bits");
    const auto* limbs = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));
    const auto words = static_cast<std::size_t>((mpfr_get_prec(x) - 1) / GMP_NUMB_BITS + 1);
    const std::uint64_t top = limbs[words - 1];
    bool sticky = false;
    for (std::size_t i = 0; i + 1 < words; ++i) sticky = sticky || limbs[i] != 0;
    std::uint64_t digits = top >> 11;
    const std::uint64_t rounding = top & 0x7FF;
    if (rounding > 0x400 || (rounding == 0x400 && (sticky || (digits & 1) != 0))) ++digits;
    // The exponent of the library stays far inside int; clamping keeps the
    // scaling defined whatever its range, and still overflows or underflows.
    const long e = std::max<long>(std::min<long>(mpfr_get_exp(x), 100000L), -100000L) - 53;
    const double r = std::scalbn(static_cast<double>(digits), static_cast<int>(e));
    return mpfr_signbit(x) ? -r : r;
}

// ---- Operations of the runtime -------------------------------------------------

PartialOrdering mpf_cmp(const PyValue& a, const PyValue& b) {
    const auto x = value_to_mpf(a);
    const auto y = value_to_mpf(b);
    if (!x || !y || mpfr_nan_p(x->get()) || mpfr_nan_p(y->get())) return PartialOrdering::Unordered;
    const int c = mpfr_cmp(x->get(), y->get());
    return c < 0 ? PartialOrdering::Less : c > 0 ? PartialOrdering::Greater : PartialOrdering::Equal;
}

double mpf_value_to_float(const PyValue& v) { return mpf_to_float(v.payload_as<MpfData>().v.get()); }

bool mpf_truthy(const PyValue& v) { return !mpfr_zero_p(v.payload_as<MpfData>().v.get()); }

std::optional<PyResult> mpf_binop(const PyValue& a, const PyValue& b, std::string_view op) {
    if (!a.is(Kind::Mpf) && !b.is(Kind::Mpf)) return std::nullopt;
    if (a.is(Kind::Complex) || b.is(Kind::Complex)) return std::nullopt;
    const auto x = value_to_mpf(a);
    const auto y = value_to_mpf(b);
    if (!x || !y) return PyResult(type_error("unsupported operand type(s) for " + std::string(op)));
    MpfNumber r(kMpfArithBits);
    if (op == "+") {
        mpfr_add(r.get(), x->get(), y->get(), kRound);
    } else if (op == "-") {
        mpfr_sub(r.get(), x->get(), y->get(), kRound);
    } else if (op == "*") {
        mpfr_mul(r.get(), x->get(), y->get(), kRound);
    } else if (op == "/") {
        if (mpfr_zero_p(y->get())) return PyResult(zero_division_error());
        mpfr_div(r.get(), x->get(), y->get(), kRound);
    } else {
        return mpf_power(*x, *y);
    }
    return float_of(r);
}

}  // namespace kz

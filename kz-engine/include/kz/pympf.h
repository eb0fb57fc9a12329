// Multi-precision floats: the payload of Mpf values and the operations that
// the rest of the runtime hands an Mpf operand to. Numbers come into the
// form at 64 bits, arithmetic rounds to 117 bits, always to nearest with ties
// to even, and every arithmetic result leaves as a Float.
#pragma once

#include <mpfr.h>

#include <optional>
#include <string_view>

#include "kz/py.h"

namespace kz {

// The precision of every conversion into multi-precision form.
inline constexpr mpfr_prec_t kMpfConvertBits = 64;
// The precision of every arithmetic result.
inline constexpr mpfr_prec_t kMpfArithBits = 117;

// One multi-precision binary number (or NaN or an infinity), owned by value.
class MpfNumber {
public:
    explicit MpfNumber(mpfr_prec_t bits);
    MpfNumber(const MpfNumber& o);
    MpfNumber(MpfNumber&& o) noexcept;
    MpfNumber& operator=(const MpfNumber& o);
    MpfNumber& operator=(MpfNumber&& o) noexcept;
    ~MpfNumber();

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

private:
    mpfr_t v_;
};

// The payload of an Mpf value; never changed after construction.
struct MpfData final : Payload {
    MpfNumber v;
    explicit MpfData(MpfNumber x) : v(std::move(x)) {}
};

// An Mpf value holding `x`.
PyValue new_mpf(MpfNumber x);

// This thread's table of the library's constants, used by decimal
// conversion and by general powers; made on first use and released, with
// the library's other per-thread caches, when the thread ends.
class MpfConsts {
public:
    static MpfConsts& current();
    MpfConsts(const MpfConsts&) = delete;
    MpfConsts& operator=(const MpfConsts&) = delete;
    ~MpfConsts();

private:
    MpfConsts();
};

// The multi-precision form of a Bool, Int, Float, BigInt, Fraction or Mpf;
// nothing for every other kind.
std::optional<MpfNumber> value_to_mpf(const PyValue& v);
// A decimal integer text (an optional "-" and digits) rounded to the nearest
// number of `bits` bits, ties to even. A text of another form gives NaN.
MpfNumber mpf_text_convert(std::string_view decimal, mpfr_prec_t bits);
// The nearest binary64, rounding the top 64 bits of the mantissa to 53 and
// then to a subnormal where the exponent calls for it; zeros give +0.0.
double mpf_to_float(mpfr_srcptr x);

// Numeric order of two values at least one of which is an Mpf: both are
// brought into multi-precision form; Unordered when either has no such form
// or is a NaN.
PartialOrdering mpf_cmp(const PyValue& a, const PyValue& b);
// The nearest binary64 of an Mpf value.
double mpf_value_to_float(const PyValue& v);
// False only for a zero; NaN and the infinities are true.
bool mpf_truthy(const PyValue& v);
// The arithmetic operators ("+", "-", "*", "/", "**") when either operand is
// an Mpf and neither is a Complex: a Float result or an error. Nothing when
// the operator does not apply to these operands.
std::optional<PyResult> mpf_binop(const PyValue& a, const PyValue& b, std::string_view op);

}  // namespace kz

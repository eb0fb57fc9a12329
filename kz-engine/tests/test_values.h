// Small helpers shared by the test files of the engine and of the control
// systems library: short constructors of runtime values, a few numbers, and
// the text of a result. A test file includes this header and writes
// `using namespace kz::test_values;` in its anonymous namespace.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/py.h"

namespace kz::test_values {

// ---- Numbers ----

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// 2^e, and base^e.
inline mpz_class pow2(unsigned long e) { return mpz_class(1) << e; }
inline mpz_class pow_ui(unsigned long base, unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), base, e);
    return r;
}

// ---- Values ----

inline PyValue I(std::int64_t i) { return PyValue::from_int(i); }
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue S(std::string_view s) { return new_str(s); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue Big(const mpz_class& z) { return PyValue::from_bigint(z); }
// The Fraction n/d in lowest terms.
inline PyValue Frac(long n, long d) {
    Rational r(n, d);
    r.canonicalize();
    return PyValue::from_rational(r);
}
inline PyValue L(std::vector<PyValue> v) { return new_list(std::move(v)); }
inline PyValue T(std::vector<PyValue> v) { return new_tuple(std::move(v)); }
inline PyValue St(std::vector<PyValue> v) { return new_set(std::move(v)); }
inline PyValue D(std::vector<DictPair> p) { return new_dict(std::move(p)); }
inline PyValue None() { return PyValue::none(); }

// ---- Result texts ----

// The name of a value kind, as the enumerator is spelled.
inline const char* kind_name(Kind k) {
    static const char* const names[] = {"None",     "Bool",    "Int",   "BigInt", "Float", "Complex",
                                        "Fraction", "Str",     "List",  "Tuple",  "Dict",  "Set",
                                        "Function", "Pattern", "Match", "Expr",   "Poly",  "Mpf"};
    return names[static_cast<int>(k)];
}

// The repr of a result, or "Kind: message" of its error.
inline std::string outcome(const PyResult& r) {
    if (r.ok()) return value_repr(r.value());
    static const char* const names[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                        "Key",   "Index",        "Unsupported", "Other"};
    std::string out = names[r.error().kind];
    if (!r.error().message.empty()) out += ": " + r.error().message;
    return out;
}

// The outcome of receiver.name(*args) through the method dispatch.
inline std::string call(const PyValue& receiver, std::string_view name, std::vector<PyValue> args = {}) {
    return outcome(call_method(receiver, name, args));
}

}  // namespace kz::test_values

// The value runtime: dynamic values with Python semantics on which every
// control procedure computes, operation by operation.
//
// A PyValue is a kind and either an inline payload (None, Bool, Int, Float,
// Complex) or a reference to a shared, reference-counted payload. Copying a
// PyValue takes one more reference and never copies the payload, so a List,
// Dict or Set is the same object through every copy and changes in place for
// all holders. Values are confined to the thread that made them; the counts
// are plain counters.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kz/complex.h"
#include "kz/result.h"

namespace kz {

namespace json {
class Value;
}

// The 18 kinds, in their enumeration order.
enum class Kind : std::uint8_t {
    None,
    Bool,
    Int,
    BigInt,
    Float,
    Complex,
    Fraction,
    Str,
    List,
    Tuple,
    Dict,
    Set,
    Function,
    Pattern,
    Match,
    Expr,
    Poly,
    Mpf,
};

// An exact rational number of arbitrary size, always in lowest terms with a
// positive denominator.
using Rational = mpq_class;
using BigInt = mpz_class;

class PyValue;
using PyResult = Result<PyValue>;

// Base of every shared payload.
struct Payload {
    std::uint32_t refs = 1;
    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    virtual ~Payload() = default;
};

struct BigIntData final : Payload {
    BigInt v;
    explicit BigIntData(BigInt x) : v(std::move(x)) {}
};
struct FractionData final : Payload {
    Rational v;
    explicit FractionData(Rational x) : v(std::move(x)) {}
};
struct StrData final : Payload {
    std::string s;
    explicit StrData(std::string x) : s(std::move(x)) {}
};
// The payload of List, Tuple and Set.
struct ListData final : Payload {
    std::vector<PyValue> items;
    explicit ListData(std::vector<PyValue> x);
    ~ListData() override;
};
using DictPair = std::pair<PyValue, PyValue>;
struct DictData final : Payload {
    std::vector<DictPair> pairs;
    explicit DictData(std::vector<DictPair> x);
    ~DictData() override;
};
// A callable made by compiled procedure code. It reads its parameters by
// position from a borrowed sequence; a missing one reads as None.
using NativeFunction = std::function<PyResult(std::span<const PyValue>)>;
struct FunctionData final : Payload {
    NativeFunction fn;
    explicit FunctionData(NativeFunction f) : fn(std::move(f)) {}
};
// Payloads of the kinds whose operations live in their own modules
// (pyre, sym, pysym, pympf); they derive from Payload there.
struct PatternData;
struct MatchData;
struct ExprData;
struct PolyData;
struct MpfData;

class PyValue {
public:
    PyValue() noexcept : kind_(Kind::None), c_{0.0, 0.0} {}
    PyValue(const PyValue& o) noexcept : kind_(o.kind_) {
        copy_payload(o);
        if (is_shared()) ++p_->refs;
    }
    PyValue(PyValue&& o) noexcept : kind_(o.kind_) {
        copy_payload(o);
        o.kind_ = Kind::None;
    }
    PyValue& operator=(const PyValue& o) noexcept {
        PyValue tmp(o);
        swap(tmp);
        return *this;
    }
    PyValue& operator=(PyValue&& o) noexcept {
        PyValue tmp(std::move(o));
        swap(tmp);
        return *this;
    }
    ~PyValue() { release(); }

    void swap(PyValue& o) noexcept {
        std::swap(kind_, o.kind_);
        unsigned char tmp[sizeof(Complex)];
        std::memcpy(tmp, &c_, sizeof tmp);
        std::memcpy(&c_, &o.c_, sizeof tmp);
        std::memcpy(&o.c_, tmp, sizeof tmp);
    }

    // Inline constructors.
    static PyValue none() { return PyValue(); }
    static PyValue from_bool(bool b) {
        PyValue v;
        v.kind_ = Kind::Bool;
        v.b_ = b;
        return v;
    }
    static PyValue from_int(std::int64_t i) {
        PyValue v;
        v.kind_ = Kind::Int;
        v.i_ = i;
        return v;
    }
    static PyValue from_float(double f) {
        PyValue v;
        v.kind_ = Kind::Float;
        v.f_ = f;
        return v;
    }
    static PyValue from_complex(double re, double im) {
        PyValue v;
        v.kind_ = Kind::Complex;
        v.c_ = {re, im};
        return v;
    }
    static PyValue from_complex(Complex z) { return from_complex(z.re, z.im); }
    // An integer of any size: an Int when it fits 64 bits, else a BigInt.
    static PyValue from_bigint(const BigInt& b);
    // A Fraction; `r` must be canonical (lowest terms, positive denominator).
    static PyValue from_rational(Rational r);
    // Takes over a payload made by another module (its one reference).
    static PyValue from_payload(Kind k, Payload* p) {
        PyValue v;
        v.kind_ = k;
        v.p_ = p;
        return v;
    }

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    bool is_shared() const { return kind_ == Kind::BigInt || kind_ >= Kind::Fraction; }
    // Bool or Int: the kinds that numeric operations read as machine integers.
    bool is_small_int() const { return kind_ == Kind::Bool || kind_ == Kind::Int; }

    // Accessors; each requires the matching kind.
    bool as_bool() const { return b_; }
    std::int64_t as_int() const { return i_; }
    // Bool or Int as an integer.
    std::int64_t small_int() const { return kind_ == Kind::Bool ? (b_ ? 1 : 0) : i_; }
    double as_float() const { return f_; }
    double re() const { return c_.re; }
    double im() const { return c_.im; }
    const BigInt& bigint() const { return static_cast<const BigIntData*>(p_)->v; }
    const Rational& rational() const { return static_cast<const FractionData*>(p_)->v; }
    const std::string& str() const { return static_cast<const StrData*>(p_)->s; }
    // List, Tuple or Set elements. Lists and sets change in place: the
    // payload is shared by every copy of the value.
    std::vector<PyValue>& items() const { return static_cast<ListData*>(p_)->items; }
    std::vector<DictPair>& pairs() const { return static_cast<DictData*>(p_)->pairs; }
    const NativeFunction& function() const { return static_cast<const FunctionData*>(p_)->fn; }
    // The shared payload of any shared kind (for the modules that own the
    // later kinds and for identity).
    Payload* payload() const { return p_; }
    template <class T>
    T& payload_as() const {
        return *static_cast<T*>(p_);
    }

private:
    void copy_payload(const PyValue& o) { std::memcpy(&c_, &o.c_, sizeof(c_)); }
    void release() noexcept {
        if (is_shared() && --p_->refs == 0) delete p_;
        kind_ = Kind::None;
    }

    Kind kind_;
    union {
        bool b_;
        std::int64_t i_;
        double f_;
        Complex c_;
        Payload* p_;
    };
};

// ---- Values and errors -----------------------------------------------------

PyValue new_str(std::string_view utf8);
PyValue new_list(std::vector<PyValue> items);
PyValue new_tuple(std::vector<PyValue> items);
// The caller guarantees pairwise unequal keys.
PyValue new_dict(std::vector<DictPair> pairs);
PyValue new_float_list(std::span<const double> xs);
// For the operations that build sets; the caller keeps the elements distinct.
PyValue new_set(std::vector<PyValue> items);
PyValue new_function(NativeFunction fn);

inline PyValue value_clone(const PyValue& v) { return v; }
inline void drop_value(PyValue& v) { v = PyValue(); }

// An integer result narrowed to an Int when it fits 64 bits.
PyValue int_from_bigint(const BigInt& b);

bool value_truthy(const PyValue& v);
bool value_is(const PyValue& a, const PyValue& b);

// Calls a Function value with the given arguments; any other kind is refused
// with Type "object is not callable".
PyResult call_function(const PyValue& f, std::span<const PyValue> args);

// ---- Equality, identity and order ------------------------------------------

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };
// An ordering, or Unordered when a NaN takes part or an operand has no
// numeric value of the required sort.
enum class PartialOrdering : std::int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

// The deepest nesting of containers that equality, order, containment, the
// text forms and JSON follow; deeper values (and values that contain
// themselves) end there. The checked forms and the operations that return a
// Result fail there with too_deep_error().
inline constexpr std::size_t kMaxValueDepth = 1000;
// Unsupported "a value nested more than 1000 deep".
ErrorKind too_deep_error();

// Unequal also when the comparison would go deeper than kMaxValueDepth.
bool value_eq(const PyValue& a, const PyValue& b);
// value_eq, failing with too_deep_error() where the comparison would go deeper.
Result<bool> value_eq_checked(const PyValue& a, const PyValue& b);
Result<Ordering> value_order(const PyValue& a, const PyValue& b);

// ---- Text forms --------------------------------------------------------------

// A container inside itself is written as [...], (...), {...} or set(...),
// as is a container nested deeper than kMaxValueDepth.
std::string value_repr(const PyValue& v);
std::string value_str(const PyValue& v);
// value_repr and value_str, failing with too_deep_error() for a value nested
// deeper than kMaxValueDepth (a container inside itself is written as above).
Result<std::string> value_repr_checked(const PyValue& v);
Result<std::string> value_str_checked(const PyValue& v);
std::string text_repr(std::string_view utf8);
std::string error_kind_debug(const ErrorKind& e);

// ---- Conversions for native code and JSON -----------------------------------

Result<double> value_to_float(const PyValue& v);
double fraction_to_float(const Rational& r);
// A number as a complex number; absent for other kinds.
std::optional<Complex> value_to_complex(const PyValue& v);
Result<std::int64_t> value_to_i64(const PyValue& v);
std::optional<Rational> value_to_rational(const PyValue& v);
Result<Rational> float_to_fraction(double x);
std::optional<std::pair<std::int64_t, std::int64_t>> small_int_pair(const PyValue& a, const PyValue& b);
Result<std::vector<PyValue>> value_to_vec(const PyValue& v);
// Containers nested deeper than kMaxValueDepth are written as null.
json::Value value_to_json(const PyValue& v);
// value_to_json, failing with too_deep_error() for a value nested deeper.
Result<json::Value> value_to_json_checked(const PyValue& v);

// ---- Iteration -----------------------------------------------------------------

// The iterator behind a for loop: a list is iterated live (elements appended
// during the loop are seen), every other iterable over a snapshot.
class SeqIter {
public:
    std::optional<PyValue> next();

private:
    friend Result<SeqIter> seq_iter_new(const PyValue& v);
    PyValue list_;  // live form: the list being iterated
    std::size_t index_ = 0;
    bool live_ = false;
    std::vector<PyValue> snapshot_;
};

Result<SeqIter> seq_iter_new(const PyValue& v);
inline std::optional<PyValue> seq_iter_next(SeqIter& it) { return it.next(); }

// ---- Dictionary helpers ------------------------------------------------------

// d[key] = value: a present equal key keeps its first key and its position
// and takes the new value; a new key is appended.
void dict_set(const PyValue& d, PyValue key, PyValue value);

}  // namespace kz

// Operators, item access and built-in functions.
#include "kz/py/ops.h"
// Method calls by name and the methods of each kind.
#include "kz/py/methods.h"

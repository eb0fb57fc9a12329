// Equality, exact comparison and the generic three-way order of values.
#include <cmath>

#include "kz/py.h"
#include "kz/py/internal.h"
#include "kz/pympf.h"
#include "kz/pysym.h"
#include "kz/sym.h"

namespace kz {

namespace {

bool is_big_or_fraction(const PyValue& v) { return v.is(Kind::BigInt) || v.is(Kind::Fraction); }
bool is_int_or_float(const PyValue& v) { return v.is_small_int() || v.is(Kind::Float); }

template <class T>
Ordering order_of(const T& a, const T& b) {
    return a < b ? Ordering::Less : (b < a ? Ordering::Greater : Ordering::Equal);
}

// The exact rational of a for compare_exact; Unordered for a NaN float.
Result<std::optional<Rational>> exact_of(const PyValue& v) {
    if (v.is(Kind::Float)) {
        if (std::isnan(v.as_float())) return std::optional<Rational>();
        KZ_TRY(Rational r, float_to_fraction(v.as_float()));
        return std::optional<Rational>(std::move(r));
    }
    if (auto r = value_to_rational(v)) return std::optional<Rational>(std::move(*r));
    return type_error("unsupported operand for <");
}

Result<Ordering> float_order(const PyValue& a, const PyValue& b) {
    KZ_TRY(double x, value_to_float(a));
    KZ_TRY(double y, value_to_float(b));
    if (std::isnan(x) || std::isnan(y)) return unsupported_error("nan");
    return order_of(x, y);
}

}  // namespace

bool value_eq(const PyValue& a, const PyValue& b) {
    if (a.is(Kind::None)) return b.is(Kind::None);
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    if (ka == Kind::Str && kb == Kind::Str) return a.payload() == b.payload() || a.str() == b.str();
    if ((ka == Kind::List && kb == Kind::List) || (ka == Kind::Tuple && kb == Kind::Tuple)) {
        const auto& x = a.items();
        const auto& y = b.items();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!value_eq(x[i], y[i])) return false;
        return true;
    }
    if (ka == Kind::Set && kb == Kind::Set) {
        const auto& x = a.items();
        const auto& y = b.items();
        if (x.size() != y.size()) return false;
        for (const auto& e : x) {
            bool found = false;
            for (const auto& f : y)
                if (value_eq(e, f)) {
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        return true;
    }
    if (ka == Kind::Poly && kb == Kind::Poly) return poly_value_eq(a, b);
    if (ka == Kind::Mpf || kb == Kind::Mpf) return mpf_cmp(a, b) == PartialOrdering::Equal;
    if (ka == Kind::Poly || kb == Kind::Poly) return false;
    if (ka == Kind::Expr || kb == Kind::Expr) return expr_value_eq(a, b);
    if (ka == Kind::Dict && kb == Kind::Dict) {
        const auto& x = a.pairs();
        const auto& y = b.pairs();
        if (x.size() != y.size()) return false;
        for (const auto& [k, v] : x) {
            bool found = false;
            for (const auto& [k2, v2] : y)
                if (value_eq(k, k2) && value_eq(v, v2)) {
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        return true;
    }
    if (ka == Kind::Complex || kb == Kind::Complex) {
        auto ca = value_to_complex(a);
        auto cb = value_to_complex(b);
        if (ca && cb) return *ca == *cb;
    }
    if (is_big_or_fraction(a) || is_big_or_fraction(b)) {
        auto r = compare_exact(a, b);
        return r.ok() && r.value() == PartialOrdering::Equal;
    }
    if (!is_int_or_float(a) || !is_int_or_float(b)) return false;
    if (a.is_small_int() && b.is_small_int()) return a.small_int() == b.small_int();
    auto x = value_to_float(a);
    auto y = value_to_float(b);
    return x.ok() && y.ok() && x.value() == y.value();
}

Result<PartialOrdering> compare_exact(const PyValue& a, const PyValue& b) {
    if (b.is(Kind::Float) && std::isinf(b.as_float()))
        return b.as_float() > 0 ? PartialOrdering::Less : PartialOrdering::Greater;
    if (a.is(Kind::Float) && std::isinf(a.as_float()))
        return a.as_float() > 0 ? PartialOrdering::Greater : PartialOrdering::Less;
    KZ_TRY(auto x, exact_of(a));
    KZ_TRY(auto y, exact_of(b));
    if (!x || !y) return PartialOrdering::Unordered;
    int c = cmp(*x, *y);
    return c < 0 ? PartialOrdering::Less : (c > 0 ? PartialOrdering::Greater : PartialOrdering::Equal);
}

Result<Ordering> value_order(const PyValue& a, const PyValue& b) {
    if (a.is_small_int() && b.is_small_int()) return order_of(a.small_int(), b.small_int());
    if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) {
        PartialOrdering p = mpf_cmp(a, b);
        if (p == PartialOrdering::Unordered) return unsupported_error("nan or not a number");
        return static_cast<Ordering>(static_cast<std::int8_t>(p));
    }
    if (a.is(Kind::Expr) || b.is(Kind::Expr)) return float_order(a, b);
    if (is_big_or_fraction(a) || is_big_or_fraction(b)) {
        KZ_TRY(PartialOrdering p, compare_exact(a, b));
        if (p == PartialOrdering::Unordered) return unsupported_error("nan");
        return static_cast<Ordering>(static_cast<std::int8_t>(p));
    }
    if (is_int_or_float(a) && is_int_or_float(b)) return float_order(a, b);
    if (a.is(Kind::Str) && b.is(Kind::Str)) {
        int c = a.str().compare(b.str());
        return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
    }
    if ((a.is(Kind::List) && b.is(Kind::List)) || (a.is(Kind::Tuple) && b.is(Kind::Tuple))) {
        // Snapshots, so a key function or comparison cannot change them under us.
        std::vector<PyValue> x = a.items();
        std::vector<PyValue> y = b.items();
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i)
            if (!value_eq(x[i], y[i])) return value_order(x[i], y[i]);
        return order_of(x.size(), y.size());
    }
    return type_error("'<' not supported");
}

}  // namespace kz

// Equality, exact comparison and the generic three-way order of values.
#include <cmath>
#include <string>

#include "internal.h"
#include "kz/py.h"
#include "kz/pympf.h"
#include "kz/pysym.h"
#include "kz/sym.h"

namespace kz {

namespace {

// Decides equality and order by two recursive dispatches on the kinds of a pair, equal_at and
// order_at, which start at depth 0 and count one level per nested container. Pairs with a BigInt
// or Fraction are compared as exact rationals by compare_exact, and a machine integer with a Float
// as doubles. To order two sequences, order_at uses equal_at to find the first items that differ
// and orders those. Nesting beyond the limit is an outcome of its own, which value_eq counts as
// unequal and value_eq_checked reports as an error.
bool is_big_or_fraction(const PyValue& v) { return v.is(Kind::BigInt) || v.is(Kind::Fraction); }
bool is_int_or_float(const PyValue& v) { return v.is_small_int() || v.is(Kind::Float); }

// Needs only <, and calls two values equal when neither is less. A NaN would therefore pass as
// Equal, so float_order removes it first.
template <class T>
Ordering order_of(const T& a, const T& b) {
    return a < b ? Ordering::Less : (b < a ? Ordering::Greater : Ordering::Equal);
}

// The exact rational of a for compare_exact; Unordered for a NaN float.
Result<std::optional<Rational>> exact_of(const PyValue& v) {
    // The conversion keeps the exact binary value, so the float 0.1 is not equal to Fraction(1,
    // 10). Infinities have no rational form and must be settled before this call.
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
    // Ordering has no value for unordered pairs, so a NaN has to be an error here.
    if (std::isnan(x) || std::isnan(y)) return unsupported_error("nan");
    return order_of(x, y);
}

}  // namespace

namespace {

// The outcome of an equality test that may go too deep.
enum class Equal : std::uint8_t { No, Yes, TooDeep };

// Declared ahead because items_equal and equal_at call each other.
Equal equal_at(const PyValue& a, const PyValue& b, std::size_t depth);

Equal yes_no(bool x) { return x ? Equal::Yes : Equal::No; }

// Equality of the items of two containers, one level below `depth`.
Equal items_equal(const std::vector<PyValue>& x, const std::vector<PyValue>& y, std::size_t depth) {
    if (x.size() != y.size()) return Equal::No;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const Equal e = equal_at(x[i], y[i], depth + 1);
        // The first item that is not equal ends the comparison, and TooDeep is passed up
        // unchanged.
        if (e != Equal::Yes) return e;
    }
    return Equal::Yes;
}

Equal equal_at(const PyValue& a, const PyValue& b, std::size_t depth) {
    if (a.is(Kind::None)) return yes_no(b.is(Kind::None));
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    // Two values with the same payload are equal without reading the text.
    if (ka == Kind::Str && kb == Kind::Str) return yes_no(a.payload() == b.payload() || a.str() == b.str());
    const bool containers = (ka == Kind::List && kb == Kind::List) || (ka == Kind::Tuple && kb == Kind::Tuple) ||
                            (ka == Kind::Set && kb == Kind::Set) || (ka == Kind::Dict && kb == Kind::Dict);
    // Bounds the recursion. Only two containers of the same kind go deeper, so other pairs are
    // still compared at the limit.
    if (containers && depth >= kMaxValueDepth) return Equal::TooDeep;
    if ((ka == Kind::List && kb == Kind::List) || (ka == Kind::Tuple && kb == Kind::Tuple))
        return items_equal(a.items(), b.items(), depth);
    if (ka == Kind::Set && kb == Kind::Set) {
        const auto& x = a.items();
        const auto& y = b.items();
        if (x.size() != y.size()) return Equal::No;
        // The order of the items does not matter. Equal sizes and a match for each item of x
        // suffice because a Set holds no two equal items.
        for (const auto& e : x) {
            bool found = false;
            for (const auto& f : y) {
                const Equal r = equal_at(e, f, depth + 1);
                if (r == Equal::TooDeep) return r;
                if (r == Equal::Yes) {
                    found = true;
                    break;
                }
            }
            if (!found) return Equal::No;
        }
        return Equal::Yes;
    }
    if (ka == Kind::Poly && kb == Kind::Poly) return yes_no(poly_value_eq(a, b));
    // Stands before the Poly and Expr tests, so a pair of an Mpf with either of them is decided by
    // mpf_cmp.
    if (ka == Kind::Mpf || kb == Kind::Mpf) return yes_no(mpf_cmp(a, b) == PartialOrdering::Equal);
    // Two Polys and pairs with an Mpf are already settled, so a Poly with anything else, an Expr
    // included, is unequal.
    if (ka == Kind::Poly || kb == Kind::Poly) return Equal::No;
    if (ka == Kind::Expr || kb == Kind::Expr) return yes_no(expr_value_eq(a, b));
    if (ka == Kind::Dict && kb == Kind::Dict) {
        const auto& x = a.pairs();
        const auto& y = b.pairs();
        if (x.size() != y.size()) return Equal::No;
        for (const auto& [k, v] : x) {
            bool found = false;
            for (const auto& [k2, v2] : y) {
                const Equal keys = equal_at(k, k2, depth + 1);
                if (keys == Equal::TooDeep) return keys;
                if (keys == Equal::No) continue;
                const Equal values = equal_at(v, v2, depth + 1);
                if (values == Equal::TooDeep) return values;
                // If the keys match but the values do not, the scan goes on, and without another
                // match the pair counts as missing.
                if (values == Equal::Yes) {
                    found = true;
                    break;
                }
            }
            if (!found) return Equal::No;
        }
        return Equal::Yes;
    }
    if (ka == Kind::Complex || kb == Kind::Complex) {
        // A complex value and a real number are equal when the imaginary part
        // is zero and the real part equals the number, compared as reals
        // are: exactly, so 0j is not Fraction(1, 10**400).
        const PyValue& z = ka == Kind::Complex ? a : b;
        const PyValue& r = ka == Kind::Complex ? b : a;
        if (!r.is(Kind::Complex) && (is_int_or_float(r) || is_big_or_fraction(r))) {
            if (z.im() != 0.0) return Equal::No;
            // Compares the real part by the same rules as a plain float. The depth stays the same
            // because no container was entered.
            return equal_at(PyValue::from_float(z.re()), r, depth);
        }
        auto ca = value_to_complex(a);
        auto cb = value_to_complex(b);
        if (ca && cb) return yes_no(*ca == *cb);
    }
    if (is_big_or_fraction(a) || is_big_or_fraction(b)) {
        auto r = compare_exact(a, b);
        // A pair that compare_exact cannot handle, such as a BigInt with a Str, is unequal rather
        // than an error, and so is a NaN.
        return yes_no(r.ok() && r.value() == PartialOrdering::Equal);
    }
    if (!is_int_or_float(a) || !is_int_or_float(b)) return Equal::No;
    // Machine integers are compared as integers because doubles merge neighbours above 2**53:
    // 9007199254740993 would equal 9007199254740992.
    if (a.is_small_int() && b.is_small_int()) return yes_no(a.small_int() == b.small_int());
    auto x = value_to_float(a);
    auto y = value_to_float(b);
    return yes_no(x.ok() && y.ok() && x.value() == y.value());
}

}  // namespace

ErrorKind too_deep_error() {
    return unsupported_error("a value nested more than " + std::to_string(kMaxValueDepth) + " deep");
}

// A comparison that goes too deep answers false here; callers that must tell this from a real
// difference use value_eq_checked.
bool value_eq(const PyValue& a, const PyValue& b) { return equal_at(a, b, 0) == Equal::Yes; }

Result<bool> value_eq_checked(const PyValue& a, const PyValue& b) {
    const Equal e = equal_at(a, b, 0);
    if (e == Equal::TooDeep) return too_deep_error();
    return e == Equal::Yes;
}

Result<PartialOrdering> compare_exact(const PyValue& a, const PyValue& b) {
    // An infinity has no rational form, so its sign decides before exact_of is called: 10**400 is
    // Less than infinity.
    if (b.is(Kind::Float) && std::isinf(b.as_float()))
        return b.as_float() > 0 ? PartialOrdering::Less : PartialOrdering::Greater;
    if (a.is(Kind::Float) && std::isinf(a.as_float()))
        return a.as_float() > 0 ? PartialOrdering::Greater : PartialOrdering::Less;
    auto ordering = [](int c) {
        return c < 0 ? PartialOrdering::Less : (c > 0 ? PartialOrdering::Greater : PartialOrdering::Equal);
    };
    // A Fraction with a Fraction or a machine integer, without copies.
    if (a.is(Kind::Fraction) && b.is(Kind::Fraction)) return ordering(cmp(a.rational(), b.rational()));
    if (a.is(Kind::Fraction) && b.is(Kind::Int)) return ordering(mpq_cmp_si(a.rational().get_mpq_t(), b.as_int(), 1));
    if (a.is(Kind::Int) && b.is(Kind::Fraction)) {
        // GMP takes the rational first, so this compares b with a and the sign is turned round
        // below. For a = 2 and b = 5/2, c is positive and the answer is Less.
        const int c = mpq_cmp_si(b.rational().get_mpq_t(), a.as_int(), 1);
        return ordering(c > 0 ? -1 : (c < 0 ? 1 : 0));
    }
    KZ_TRY(auto x, exact_of(a));
    KZ_TRY(auto y, exact_of(b));
    // An empty rational stands for NaN, which has no order with anything.
    if (!x || !y) return PartialOrdering::Unordered;
    int c = cmp(*x, *y);
    return c < 0 ? PartialOrdering::Less : (c > 0 ? PartialOrdering::Greater : PartialOrdering::Equal);
}

namespace {

Result<Ordering> order_at(const PyValue& a, const PyValue& b, std::size_t depth) {
    if (a.is_small_int() && b.is_small_int()) return order_of(a.small_int(), b.small_int());
    if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) {
        PartialOrdering p = mpf_cmp(a, b);
        if (p == PartialOrdering::Unordered) return unsupported_error("nan or not a number");
        // The cast relies on both enums using the same numbers for Less, Equal and Greater;
        // Unordered has no counterpart and is therefore excluded first.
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
        // The comparison is by unsigned bytes, which for UTF-8 text is the order of the code
        // points.
        int c = a.str().compare(b.str());
        return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
    }
    if ((a.is(Kind::List) && b.is(Kind::List)) || (a.is(Kind::Tuple) && b.is(Kind::Tuple))) {
        if (depth >= kMaxValueDepth) return too_deep_error();
        // Snapshots, so a key function or comparison cannot change them under us.
        std::vector<PyValue> x = a.items();
        std::vector<PyValue> y = b.items();
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Equality is tested before order, so equal items that have no order are passed over:
            // [None, 1] and [None, 2] are ordered by their second items.
            const Equal e = equal_at(x[i], y[i], depth + 1);
            if (e == Equal::TooDeep) return too_deep_error();
            if (e == Equal::No) return order_at(x[i], y[i], depth + 1);
        }
        // With all shared positions equal, the shorter sequence is Less: [1, 2] comes before [1,
        // 2, 0].
        return order_of(x.size(), y.size());
    }
    return type_error("'<' not supported");
}

}  // namespace

Result<Ordering> value_order(const PyValue& a, const PyValue& b) { return order_at(a, b, 0); }

}  // namespace kz

// The built-in functions of the procedures: the number constructors int,
// float and complex, the attributes real and imag, sum, zip, enumerate, min,
// max, sorted and the List method sort.
#include <algorithm>
#include <cmath>

#include "kz/num.h"
#include "kz/py.h"
#include "kz/sym.h"
#include "kz/text.h"

namespace kz {

namespace {

// Converts values to numbers, and sums, pairs, picks and sorts the items of iterables. The
// iterable functions first take all items into a vector of their own and then loop over that,
// passing on the first error they meet. A sort comparison can only answer true or false, so
// OrderLess stores a failure in an optional owned by the caller, which must look at it once the
// sort is done. Keyed functions call the key once per item and compare the stored keys.
PyResult int_of_float(double f) {
    // mpz_set_d has no integer for NaN or an infinity, so both are turned away before it is
    // called.
    if (std::isnan(f)) return value_error("cannot convert float NaN to integer");
    if (std::isinf(f)) return overflow_error();
    BigInt r;
    mpz_set_d(r.get_mpz_t(), f);  // truncates toward zero, exactly
    return int_from_bigint(r);
}

// int() of a text: base 10, an optional sign, ASCII digits with single
// underscores between them.
PyResult int_of_text(const PyValue& x) {
    std::string_view t = trim_unicode_space(x.str());
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // The sign is already gone here, so a lone "+" is empty and "+_1" starts with an underscore;
    // both are invalid, as are "1_" and "1__0", while "1_000" passes.
    bool valid = !t.empty() && t.front() != '_' && t.back() != '_' && t.find("__") == std::string_view::npos;
    std::string digits;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c != '_')
            valid = false;
    }
    if (!valid) return value_error("invalid literal for int() with base 10: " + value_repr(x));
    // Counted before the conversion, whose cost grows faster than the number of digits. Leading
    // zeros count, the sign and underscores do not.
    if (digits.size() > static_cast<std::size_t>(kIntMaxStrDigits))
        return value_error("Exceeds the limit (" + std::to_string(kIntMaxStrDigits) +
                           " digits) for integer string conversion: value has " + std::to_string(digits.size()) +
                           " digits; use sys.set_int_max_str_digits() to increase the limit");
    // digits is not empty and holds nothing but 0 to 9, so the constructor, which throws on
    // malformed text, cannot throw here.
    BigInt v(digits, 10);
    if (negative) v = -v;
    return int_from_bigint(v);
}

// The items of an iterable with the key of each, in order.
using Keyed = std::pair<PyValue, PyValue>;

// Passes the item as a span of length one, without building an argument vector.
Result<PyValue> key_of(const PyValue& key, const PyValue& item) {
    return call_function(key, std::span<const PyValue>(&item, 1));
}

// A comparison by the generic order that remembers its last failure.
struct OrderLess {
    // Points to the caller's variable, so copies of this comparator made during the sort report to
    // the same place. It must outlive the sort.
    std::optional<ErrorKind>* error;
    bool reverse;
    bool operator()(const PyValue& x, const PyValue& y) const {
        // Reversing swaps the operands instead of turning the finished list around, so items with
        // equal keys keep their input order: "bb", "a", "cc" by length in reverse gives "bb",
        // "cc", "a".
        auto o = reverse ? value_order(y, x) : value_order(x, y);
        if (!o.ok()) {
            *error = o.error();
            // The sort carries on as if x were not less; its result is thrown away once the caller
            // sees the error.
            return false;
        }
        return o.value() == Ordering::Less;
    }
};

Result<std::vector<PyValue>> sorted_items(const PyValue& it, const PyValue& key, bool reverse) {
    KZ_TRY(std::vector<PyValue> items, value_to_vec(it));
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        // The key is computed while the item is still in place, before the next line moves it into
        // the pair.
        KZ_TRY(PyValue k, key_of(key, item));
        keyed.emplace_back(std::move(k), std::move(item));
    }
    std::optional<ErrorKind> error;
    const OrderLess less{&error, reverse};
    stable_sort_by(keyed, [&](const Keyed& x, const Keyed& y) { return less(x.first, y.first); });
    // After a failed comparison the order means nothing, so the error is returned instead of the
    // items.
    if (error) return std::move(*error);
    std::vector<PyValue> out;
    out.reserve(keyed.size());
    for (auto& [k, item] : keyed) out.push_back(std::move(item));
    return out;
}

}  // namespace

PyResult value_int(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    case Kind::Int:
    case Kind::BigInt: return x;
    case Kind::Float: return int_of_float(x.as_float());
    case Kind::Fraction: {
        BigInt q;
        // Division that drops the remainder toward zero: -7/2 gives -3, where floor division would
        // give -4.
        mpz_tdiv_q(q.get_mpz_t(), x.rational().get_num_mpz_t(), x.rational().get_den_mpz_t());
        return int_from_bigint(q);
    }
    case Kind::Str: return int_of_text(x);
    case Kind::Expr: {
        // A rational number truncates exactly; other expressions go through
        // their float value.
        const SymExpr e = value_expr(x);
        // Going through a double would lose digits of a large number, so 10**30 + 1/2 is divided
        // here and gives exactly 10**30.
        if (e.is_number()) {
            BigInt q;
            mpz_tdiv_q(q.get_mpz_t(), e.number().get_num_mpz_t(), e.number().get_den_mpz_t());
            return int_from_bigint(q);
        }
        KZ_TRY(double f, value_to_float(x));
        return int_of_float(f);
    }
    case Kind::Mpf: {
        KZ_TRY(double f, value_to_float(x));
        return int_of_float(f);
    }
    default: return type_error("unsupported operand for int");
    }
}

PyResult value_float(const PyValue& x) {
    if (x.is(Kind::Str)) {
        auto f = parse_float_text(x.str());
        if (!f) return value_error("could not convert string to float: " + value_repr(x));
        return PyValue::from_float(*f);
    }
    KZ_TRY(double f, value_to_float(x));
    return PyValue::from_float(f);
}

PyResult complex_new(std::span<const PyValue> args) {
    if (args.empty()) return type_error("complex() missing an argument");
    const auto x = value_to_complex(args[0]);
    if (!x) return type_error("unsupported operand for complex");
    if (args.size() == 1) return PyValue::from_complex(*x);
    const auto y = value_to_complex(args[1]);
    if (!y) return type_error("unsupported operand for complex");
    // x + y*j part by part; a part a real operand does not have takes no part,
    // so the sign of a zero is kept (complex(1, -0.0) has the imaginary -0.0).
    double re = x->re;
    double im = y->re;
    // Multiplying y = c + dj by j gives -d + cj, so y's imaginary part is taken from the real part
    // and x's is added to the imaginary part. complex(1+2j, 3+4j) gives 1 - 4 = -3 and 2 + 3 = 5.
    if (args[1].is(Kind::Complex)) re = re - y->im;
    if (args[0].is(Kind::Complex)) im = x->im + im;
    return PyValue::from_complex(re, im);
}

PyResult value_real(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float: return x;
    case Kind::Complex: return PyValue::from_float(x.re());
    default: return type_error("object has no attribute 'real'");
    }
}

// The zero follows the kind of the operand: integers and Bool give the integer 0, a Float gives
// 0.0.
PyResult value_imag(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt: return PyValue::from_int(0);
    case Kind::Float: return PyValue::from_float(0.0);
    case Kind::Complex: return PyValue::from_float(x.im());
    default: return type_error("object has no attribute 'imag'");
    }
}

PyResult builtin_sum(const PyValue& it, const std::optional<PyValue>& start) {
    // An empty iterable returns this start value unchanged.
    PyValue acc = start ? *start : PyValue::from_int(0);
    KZ_TRY(std::vector<PyValue> items, value_to_vec(it));
    auto is_integer = [](const PyValue& v) { return v.is_small_int() || v.is(Kind::BigInt); };
    auto is_real = [&](const PyValue& v) { return is_integer(v) || v.is(Kind::Float) || v.is(Kind::Mpf); };
    // Shared by the loops below, each of which carries on where the one before stopped. For [1, 2,
    // 0.5] the first adds up to 3 exactly and the second goes on with 0.5.
    std::size_t i = 0;
    // Exact while both sides are integers.
    for (; i < items.size() && (acc.is(Kind::Int) || acc.is(Kind::BigInt)) && is_integer(items[i]); ++i) {
        KZ_TRY(acc, value_add(acc, items[i]));
    }
    if (i == items.size()) return acc;
    bool all_real = is_real(acc);
    // One item that is not real, such as a Fraction or a Complex, sends the whole remainder to the
    // generic loop at the end.
    for (std::size_t j = i; all_real && j < items.size(); ++j) all_real = is_real(items[j]);
    if (all_real) {
        // Compensated summation: c gathers the rounding error of every step.
        KZ_TRY(double s, value_to_float(acc));
        double c = 0.0;
        for (; i < items.size(); ++i) {
            KZ_TRY(double x, value_to_float(items[i]));
            const double t = s + x;
            // The low bits of the smaller number are the ones lost, so the larger is used to
            // recover them. For [1e16, 1.0, -1e16] the second step leaves s at 1e16 and puts 1.0
            // into c; s ends at 0.0 and the result is 1.0.
            if (std::fabs(s) >= std::fabs(x))
                c = c + ((s - t) + x);
            else
                c = c + ((x - t) + s);
            s = t;
        }
        // Once s overflows to an infinity, c can become NaN, and adding it would spoil the
        // infinity. Skipping a zero c also keeps a sum of -0.0 from turning into 0.0.
        if (c == 0.0 || !std::isfinite(c)) return PyValue::from_float(s);
        return PyValue::from_float(s + c);
    }
    for (; i < items.size(); ++i) {
        KZ_TRY(acc, value_add(acc, items[i]));
    }
    return acc;
}

PyResult builtin_zip(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::vector<PyValue> xs, value_to_vec(a));
    KZ_TRY(std::vector<PyValue> ys, value_to_vec(b));
    // The longer input is cut to the shorter: [1, 2, 3] with [4, 5] gives two pairs. Both inputs
    // have been read in full by then.
    const std::size_t n = std::min(xs.size(), ys.size());
    std::vector<PyValue> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(new_tuple({std::move(xs[i]), std::move(ys[i])}));
    return new_list(std::move(out));
}

PyResult builtin_enumerate(const PyValue& it) {
    KZ_TRY(std::vector<PyValue> items, value_to_vec(it));
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        out.push_back(new_tuple({PyValue::from_int(static_cast<std::int64_t>(i)), std::move(items[i])}));
    return new_list(std::move(out));
}

PyResult builtin_min_max(std::span<const PyValue> args, bool is_max) {
    std::vector<PyValue> candidates;
    // A single argument is the iterable to search; several arguments are themselves the
    // candidates. No argument leaves the candidates empty and fails below.
    if (args.size() == 1) {
        KZ_TRY(candidates, value_to_vec(args[0]));
    } else {
        candidates.assign(args.begin(), args.end());
    }
    if (candidates.empty()) return value_error("min() arg is an empty sequence");
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        // The comparison is strict in both directions, so the first of several equal candidates
        // wins: the maximum of 1 and 1.0 is 1.
        KZ_TRY(bool better,
               is_max ? value_lt(candidates[best], candidates[i]) : value_lt(candidates[i], candidates[best]));
        if (better) best = i;
    }
    return candidates[best];
}

PyResult builtin_min_key(const PyValue& it, const PyValue& key) {
    KZ_TRY(std::vector<PyValue> items, value_to_vec(it));
    if (items.empty()) return value_error("min() arg is an empty sequence");
    std::size_t best = 0;
    // Needs a first item, hence the test for emptiness above. The key of the best item so far is
    // kept to avoid calling the function on it again.
    KZ_TRY(PyValue best_key, key_of(key, items[0]));
    for (std::size_t i = 1; i < items.size(); ++i) {
        KZ_TRY(PyValue k, key_of(key, items[i]));
        KZ_TRY(bool less, value_lt(k, best_key));
        if (less) {
            best = i;
            best_key = std::move(k);
        }
    }
    return items[best];
}

PyResult builtin_sorted_key(const PyValue& it, const PyValue& key, bool reverse) {
    KZ_TRY(std::vector<PyValue> items, sorted_items(it, key, reverse));
    return new_list(std::move(items));
}

Status list_sort(const PyValue& l, const std::optional<PyValue>& key) {
    if (!l.is(Kind::List)) return type_error("sort of a non-list");
    // Sorting happens in a separate vector that replaces the list's items at the end, so a failing
    // key or comparison leaves the list as it was.
    std::vector<PyValue> sorted;
    if (key) {
        KZ_TRY(sorted, sorted_items(l, *key, false));
    } else {
        sorted = l.items();
        std::optional<ErrorKind> error;
        stable_sort_by(sorted, OrderLess{&error, false});
        if (error) return std::move(*error);
    }
    // Overwrites the whole content, including changes a key function may have made to the list in
    // the meantime.
    l.items() = std::move(sorted);
    return ok_status();
}

}  // namespace kz

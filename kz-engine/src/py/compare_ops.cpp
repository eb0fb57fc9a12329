// The ordering operators < and <=: subsets for sets, multi-precision and
// float comparisons for simple number pairs, the generic order otherwise.
#include "internal.h"
#include "kz/py.h"
#include "kz/pympf.h"

namespace kz {

namespace {

// Answers < and <= by trying operand cases in a fixed order: two sets by inclusion, a lone set as
// a type error, then multi-precision or float comparison, and value_order for the rest. Both
// operators charge the work budget before they look at the operands. Sets are settled first, so
// the numeric and generic steps do not meet one. Two small integers go to value_order and are not
// converted to double here.
bool is_small_number(const PyValue& v) { return v.is_small_int() || v.is(Kind::Float); }

// Float comparison of two operands that always convert; NaN gives false.
bool float_compare(const PyValue& a, const PyValue& b, bool or_equal) {
    // value() is taken without an ok() check, so callers must keep out BigInt, whose conversion
    // can fail with an overflow.
    const double x = value_to_float(a).value();
    const double y = value_to_float(b).value();
    return or_equal ? x <= y : x < y;
}

}  // namespace

// Compares pair by pair, so the cost grows with the product of the sizes; an empty `a` gives true.
bool set_is_subset(const PyValue& a, const PyValue& b) {
    const std::vector<PyValue>& ys = b.items();
    for (const auto& x : a.items()) {
        bool found = false;
        for (const auto& y : ys)
            if (value_eq(x, y)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

Result<bool> value_lt(const PyValue& a, const PyValue& b) {
    KZ_CHECK(WorkBudget::charge());
    const bool sa = a.is(Kind::Set);
    const bool sb = b.is(Kind::Set);
    // A proper subset: {1} < {1, 2} holds, while {1, 2} < {1, 2} fails because inclusion holds
    // both ways.
    if (sa && sb) return set_is_subset(a, b) && !set_is_subset(b, a);
    if (sa || sb) return type_error("unsupported operand for <");
    if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) return mpf_cmp(a, b) == PartialOrdering::Less;
    if ((a.is(Kind::Float) && is_small_number(b)) || (b.is(Kind::Float) && is_small_number(a)))
        return float_compare(a, b, false);
    KZ_TRY(Ordering o, value_order(a, b));
    return o == Ordering::Less;
}

Result<bool> value_le(const PyValue& a, const PyValue& b) {
    KZ_CHECK(WorkBudget::charge());
    const bool sa = a.is(Kind::Set);
    const bool sb = b.is(Kind::Set);
    if (sa && sb) return set_is_subset(a, b);
    if (sa || sb) return type_error("unsupported operand for <=");
    auto float_or_mpf = [](const PyValue& v) { return v.is(Kind::Float) || v.is(Kind::Mpf); };
    auto small_or_mpf = [](const PyValue& v) { return is_small_number(v) || v.is(Kind::Mpf); };
    // One side must be Float or Mpf; a Float against a BigInt falls through to value_order, which
    // keeps float_compare free of conversion errors.
    if ((float_or_mpf(a) && small_or_mpf(b)) || (float_or_mpf(b) && small_or_mpf(a))) return float_compare(a, b, true);
    KZ_TRY(Ordering o, value_order(a, b));
    return o != Ordering::Greater;
}

}  // namespace kz

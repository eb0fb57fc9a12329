// Operators, item access and built-in functions of the value runtime.
// Included by py.h; include py.h instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kz {

// ---- Work budget -------------------------------------------------------------

// The arithmetic work of the running thread: a counter that is never reset,
// an absolute limit (unlimited at first) and a flag set when a charge failed.
// Every + - * / < and <= on values charges one unit.
struct WorkBudget {
    // counter += 1; beyond the limit sets the flag and fails with Unsupported "work limit".
    static Status charge();
    // counter += units at once, for native kernels that count their
    // operations themselves; fails as charge() does once beyond the limit.
    static Status charge(std::uint64_t units);
    // The units charged on this thread so far.
    static std::uint64_t used();
    // The counter value above which a charge fails; clears the flag.
    static void set_limit(std::uint64_t limit);
    // No limit again.
    static void clear_limit();
    // Whether a charge failed since the flag was last cleared; clears it.
    static bool take_exceeded();
};

// ---- Arithmetic operators ------------------------------------------------------

// The most bits an integer product or power may need.
inline constexpr std::uint64_t kMaxIntegerBits = std::uint64_t{1} << 22;
// The most items a list or tuple built by + or * may hold.
inline constexpr std::size_t kMaxSequenceItems = std::size_t{1} << 24;
// Unsupported "a sequence beyond 16777216 items" when `items` exceeds it.
Status check_sequence_size(std::size_t items);

// a + b.
PyResult value_add(const PyValue& a, const PyValue& b);
// a - b (also the difference of lists and sets).
PyResult value_sub(const PyValue& a, const PyValue& b);
// a * b (also the repetition of texts and lists).
PyResult value_mul(const PyValue& a, const PyValue& b);
// a / b.
PyResult value_truediv(const PyValue& a, const PyValue& b);
// -a.
PyResult value_neg(const PyValue& a);
// abs(a).
PyResult value_abs(const PyValue& a);
// a += b: extends a List `a` in place by a List or Tuple `b` and returns `a`; else a + b.
PyResult value_iadd(const PyValue& a, const PyValue& b);

// ---- Floor division, modulo and power ------------------------------------------

// a // b, rounded toward minus infinity.
PyResult value_floordiv(const PyValue& a, const PyValue& b);
// a % b, with the divisor's sign (arithmetic only, never text formatting).
PyResult value_mod(const PyValue& a, const PyValue& b);
// a ** b.
PyResult value_pow(const PyValue& a, const PyValue& b);
// (floor quotient, remainder) of two floats; ZeroDivision for a zero y.
Result<std::pair<double, double>> float_divmod(double x, double y);

// ---- Comparison operators ---------------------------------------------------------

// a < b; charges one work unit.
Result<bool> value_lt(const PyValue& a, const PyValue& b);
// a <= b; charges one work unit.
Result<bool> value_le(const PyValue& a, const PyValue& b);

// ---- Item access, slices, membership and length ------------------------------

// x[key].
PyResult value_getitem(const PyValue& x, const PyValue& key);
// x[key] = value; `value` is stored or released. A failure changes nothing.
Status value_setitem(const PyValue& x, const PyValue& key, PyValue value);
// x[start:stop:step]; an absent bound was not written.
PyResult value_slice(const PyValue& x, std::optional<std::int64_t> start, std::optional<std::int64_t> stop,
                     std::optional<std::int64_t> step);
// item in container.
Result<bool> value_contains(const PyValue& container, const PyValue& item);
// len(x) as an Int; a text counts characters.
PyResult value_len(const PyValue& x);

// ---- Built-in functions ---------------------------------------------------------

// int(x).
PyResult value_int(const PyValue& x);
// float(x).
PyResult value_float(const PyValue& x);
// complex(x) or complex(x, y).
PyResult complex_new(std::span<const PyValue> args);
// x.real.
PyResult value_real(const PyValue& x);
// x.imag.
PyResult value_imag(const PyValue& x);
// sum(it) or sum(it, start): exact over integers, then compensated over floats.
PyResult builtin_sum(const PyValue& it, const std::optional<PyValue>& start);
// zip(a, b) as a List of 2-Tuples.
PyResult builtin_zip(const PyValue& a, const PyValue& b);
// enumerate(it) as a List of (index, item) Tuples.
PyResult builtin_enumerate(const PyValue& it);
// min(...) or max(...): one argument is an iterable, more are the candidates.
PyResult builtin_min_max(std::span<const PyValue> args, bool is_max);
// min(it, key=f): the first item with the smallest key.
PyResult builtin_min_key(const PyValue& it, const PyValue& key);
// sorted(it, key=f, reverse=r) as a new List, stable in both directions.
PyResult builtin_sorted_key(const PyValue& it, const PyValue& key, bool reverse);
// l.sort() or l.sort(key=f): sorts the List in place, stably.
Status list_sort(const PyValue& l, const std::optional<PyValue>& key);

// The sort of sorted() and list.sort(), for native code that must order as
// they do: sorts `v` stably, short runs by insertion, then bottom-up merges.
// `less` records its own failures and answers false for them; the sort only
// ever asks whether a later element is less than an earlier one and never
// relies on the answers being consistent, so every element is kept whatever
// the comparison says.
template <class T, class Less>
void stable_sort_by(std::vector<T>& v, Less less) {
    constexpr std::size_t kRun = 20;
    const std::size_t n = v.size();
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(n, lo + kRun);
        for (std::size_t i = lo + 1; i < hi; ++i)
            for (std::size_t j = i; j > lo && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
    }
    std::vector<T> buf(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buf[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid) buf[k++] = std::move(v[i++]);
            while (j < hi) buf[k++] = std::move(v[j++]);
        }
        v.swap(buf);
    }
}

}  // namespace kz

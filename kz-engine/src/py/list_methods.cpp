// The methods of lists (which also serve as deques and as collections of
// distinct values) and of tuples. Elements are compared with value_eq.
#include <algorithm>

#include "internal.h"
#include "kz/py.h"

namespace kz {

namespace {

using Args = std::span<const PyValue>;
using Items = std::vector<PyValue>;

// Returns the first match in list order, or end() when there is none. It scans from the front, so
// a lookup costs time linear in the length. The iterator is good only until the next insertion or
// erasure.
Items::iterator find_equal(Items& items, const PyValue& x) {
    return std::find_if(items.begin(), items.end(), [&](const PyValue& y) { return value_eq(y, x); });
}

// index and count, shared by lists and tuples; they look at the elements as
// they are at the call.
PyResult seq_index(const PyValue& seq, Args args) {
    KZ_TRY(PyValue x, required_arg(args, 0, "index"));
    const Items items = seq.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (value_eq(items[i], x)) return PyValue::from_int(static_cast<std::int64_t>(i));
    // For [1, 2, 2], index(2) returns 1 at the first match. A value without a match is an error
    // here, while count answers 0 for it.
    return value_error(value_repr(x) + " is not in list");
}

PyResult seq_count(const PyValue& seq, Args args) {
    KZ_TRY(PyValue x, required_arg(args, 0, "count"));
    const Items items = seq.items();
    const auto n = std::count_if(items.begin(), items.end(), [&](const PyValue& y) { return value_eq(y, x); });
    return PyValue::from_int(static_cast<std::int64_t>(n));
}

// Takes an element out by position, or the last one without an argument. The empty check comes
// first, so an empty list gives the index error whatever the argument is.
PyResult list_pop(const PyValue& list, Args args) {
    Items& items = list.items();
    if (items.empty()) return index_error();
    if (args.empty()) {
        PyValue last = std::move(items.back());
        items.pop_back();
        return last;
    }
    KZ_TRY(std::int64_t i, value_to_i64(args[0]));
    const auto n = static_cast<std::int64_t>(items.size());
    // Negative positions count from the end. With n = 3, -1 becomes 2, while -4 becomes -1 and
    // fails the range check below.
    if (i < 0) i += n;
    if (i < 0 || i >= n) return index_error();
    // The element is moved out before erase destroys its slot and shifts the later ones down.
    PyValue x = std::move(items[static_cast<std::size_t>(i)]);
    items.erase(items.begin() + i);
    return x;
}

// Both arguments are read before the list is touched, so a failure leaves it unchanged. With n =
// 3, position -1 inserts at 2, before the last element; -5 is raised to 0 and 9 is lowered to 3.
PyResult list_insert(const PyValue& list, Args args) {
    KZ_TRY(PyValue index, required_arg(args, 0, "insert"));
    KZ_TRY(std::int64_t i, value_to_i64(index));
    KZ_TRY(PyValue x, required_arg(args, 1, "insert"));
    Items& items = list.items();
    const auto n = static_cast<std::int64_t>(items.size());
    // A position past either end inserts at that end.
    const std::int64_t p = i >= 0 ? std::min(i, n) : std::max(i + n, std::int64_t{0});
    items.insert(items.begin() + p, std::move(x));
    return PyValue::none();
}

}  // namespace

// Works on the list's own storage through a reference, so changes stay in the receiver. Names are
// tested in turn, and one that matches nothing ends in the unsupported error.
PyResult list_method(const PyValue& list, std::string_view name, Args args) {
    Items& items = list.items();
    if (name == "append") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        items.push_back(std::move(x));
        return PyValue::none();
    }
    if (name == "extend") {
        KZ_TRY(PyValue it, required_arg(args, 0, name));
        // The items are copied out first, so a list may extend itself.
        KZ_TRY(Items add, value_to_vec(it));
        items.insert(items.end(), std::make_move_iterator(add.begin()), std::make_move_iterator(add.end()));
        return PyValue::none();
    }
    if (name == "pop") return list_pop(list, args);
    if (name == "insert") return list_insert(list, args);
    if (name == "popleft") {
        if (items.empty()) return index_error();
        PyValue first = std::move(items.front());
        // Erasing at the front moves the remaining elements down one slot, so popleft takes linear
        // time.
        items.erase(items.begin());
        return first;
    }
    // The two names differ only when the value is absent: remove reports an error and discard does
    // nothing. Of several equal elements, just the first is erased.
    if (name == "remove" || name == "discard") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        auto it = find_equal(items, x);
        if (it == items.end()) {
            if (name == "remove") return value_error("list.remove(x): x not in list");
            return PyValue::none();
        }
        items.erase(it);
        return PyValue::none();
    }
    if (name == "add") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        if (find_equal(items, x) == items.end()) items.push_back(std::move(x));
        return PyValue::none();
    }
    if (name == "update") {
        KZ_TRY(PyValue it, required_arg(args, 0, name));
        KZ_TRY(Items add, value_to_vec(it));
        // Each value is looked up in the list as it grows, so duplicates within the argument are
        // dropped too: [1] updated with [2, 2, 1] becomes [1, 2].
        for (PyValue& x : add)
            if (find_equal(items, x) == items.end()) items.push_back(std::move(x));
        return PyValue::none();
    }
    if (name == "index") return seq_index(list, args);
    if (name == "count") return seq_count(list, args);
    if (name == "reverse") {
        std::reverse(items.begin(), items.end());
        return PyValue::none();
    }
    if (name == "clear") {
        // Moved out first: releasing an element may release a value that
        // refers back to this list.
        Items old = std::move(items);
        // A moved-from vector has an unspecified content, so it is emptied explicitly. The old
        // elements are released when `old` goes out of scope, by which time the list is already
        // empty.
        items.clear();
        return PyValue::none();
    }
    if (name == "copy") return new_list(items);
    return unsupported_error("method ." + std::string(name));
}

// Only the two methods that read are offered; append, for one, ends in the unsupported error.
PyResult tuple_method(const PyValue& tuple, std::string_view name, Args args) {
    if (name == "index") return seq_index(tuple, args);
    if (name == "count") return seq_count(tuple, args);
    return unsupported_error("method ." + std::string(name));
}

}  // namespace kz

// The methods of dicts and sets. Keys and elements are found by scanning
// with value_eq; there is no hashing, so every kind can be a key.
#include <algorithm>

#include "internal.h"
#include "kz/py.h"

namespace kz {

namespace {

using Args = std::span<const PyValue>;
using Items = std::vector<PyValue>;

// Calls value_eq until the first match, so the set operations built on it cost up to the product
// of both sizes.
bool contains(const Items& items, const PyValue& x) {
    return std::any_of(items.begin(), items.end(), [&](const PyValue& y) { return value_eq(y, x); });
}

// Whether every item of xs, or none of them, equals an item of ys.
bool every_in(const Items& xs, const Items& ys) {
    // An empty xs satisfies both this and none_in, which makes the empty set a subset of every set
    // and disjoint from every set.
    return std::all_of(xs.begin(), xs.end(), [&](const PyValue& x) { return contains(ys, x); });
}
bool none_in(const Items& xs, const Items& ys) {
    return std::none_of(xs.begin(), xs.end(), [&](const PyValue& x) { return contains(ys, x); });
}

// ---- Dict ----

PyResult dict_get(const PyValue& d, Args args) {
    KZ_TRY(PyValue key, required_arg(args, 0, "get"));
    // A missing key is no error here: the second argument is the default, or None without one.
    if (const DictPair* pair = dict_find(d, key)) return pair->second;
    return args.size() > 1 ? args[1] : PyValue::none();
}

PyResult dict_pop(const PyValue& d, Args args) {
    KZ_TRY(PyValue key, required_arg(args, 0, "pop"));
    auto& pairs = d.pairs();
    // Searches by hand instead of through dict_find because the erase below needs an iterator.
    auto it = std::find_if(pairs.begin(), pairs.end(), [&](const DictPair& p) { return value_eq(p.first, key); });
    if (it == pairs.end()) {
        // A given default replaces the key error and leaves the dict unchanged.
        if (args.size() > 1) return args[1];
        return key_error(value_repr(key));
    }
    // The value must be moved out before the erase, which overwrites or destroys the pair it sits
    // in.
    PyValue value = std::move(it->second);
    pairs.erase(it);
    return value;
}

PyResult dict_keys_values(const PyValue& d, bool keys) {
    Items out;
    out.reserve(d.pairs().size());
    // Keys and values both follow the order of the pairs, so the two lists match position by
    // position.
    for (const DictPair& p : d.pairs()) out.push_back(keys ? p.first : p.second);
    return new_list(std::move(out));
}

PyResult dict_items(const PyValue& d) {
    Items out;
    out.reserve(d.pairs().size());
    for (const DictPair& p : d.pairs()) out.push_back(new_tuple({p.first, p.second}));
    return new_list(std::move(out));
}

PyResult dict_update(const PyValue& d, Args args) {
    KZ_TRY(PyValue other, required_arg(args, 0, "update"));
    if (!other.is(Kind::Dict)) return unsupported_error("dict.update with a non-dict");
    // A copy of the pairs, so a dict may be updated with itself.
    const std::vector<DictPair> pairs = other.pairs();
    for (const DictPair& p : pairs) dict_set(d, p.first, p.second);
    return PyValue::none();
}

// ---- Set ----

// The new element lists of the set operations; R is the receiver's snapshot,
// A the items of each argument.
Items set_union(const Items& r, const std::vector<Items>& a) {
    // Tests against the growing result, not just r, so repeats inside an argument are dropped too:
    // {1, 2} with [2, 3, 3] gives {1, 2, 3}.
    Items out = r;
    for (const Items& items : a)
        for (const PyValue& x : items)
            if (!contains(out, x)) out.push_back(x);
    return out;
}

Items set_intersection(const Items& r, const std::vector<Items>& a) {
    // Keeps the receiver's order. Without arguments all_of is true for each element, so the result
    // is a copy of r.
    Items out;
    for (const PyValue& x : r)
        if (std::all_of(a.begin(), a.end(), [&](const Items& items) { return contains(items, x); })) out.push_back(x);
    return out;
}

Items set_difference(const Items& r, const std::vector<Items>& a) {
    // Without arguments nothing is excluded, and the result is again a copy of r.
    Items out;
    for (const PyValue& x : r)
        if (std::none_of(a.begin(), a.end(), [&](const Items& items) { return contains(items, x); })) out.push_back(x);
    return out;
}

Items set_symmetric_difference(const Items& r, const Items& a) {
    // Takes what is only in r, then what is only in a: {1, 2} with [2, 3, 3] gives {1, 3}.
    Items out;
    for (const PyValue& x : r)
        if (!contains(a, x)) out.push_back(x);
    // The argument may be a list with repeats; without `seen`, the 3 of that example would be
    // added twice.
    Items seen;
    for (const PyValue& x : a) {
        if (contains(seen, x)) continue;
        seen.push_back(x);
        if (!contains(r, x)) out.push_back(x);
    }
    return out;
}

// Removes the element equal to x; false when there is none.
bool set_discard(const PyValue& s, const PyValue& x) {
    // items() gives mutable access even through a const PyValue, so the erase changes the receiver
    // itself. The remaining elements keep their order.
    auto& items = s.items();
    auto it = std::find_if(items.begin(), items.end(), [&](const PyValue& y) { return value_eq(y, x); });
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

}  // namespace

PyResult dict_method(const PyValue& d, std::string_view name, Args args) {
    if (name == "get") return dict_get(d, args);
    if (name == "items") return dict_items(d);
    if (name == "pop") return dict_pop(d, args);
    if (name == "keys") return dict_keys_values(d, true);
    if (name == "values") return dict_keys_values(d, false);
    if (name == "update") return dict_update(d, args);
    if (name == "copy") return new_dict(d.pairs());
    if (name == "clear") {
        d.pairs().clear();
        return PyValue::none();
    }
    return unsupported_error("method ." + std::string(name));
}

PyResult set_method(const PyValue& s, std::string_view name, Args args) {
    // add, remove and discard take one element; every other method works on
    // a snapshot of the set and of each argument's items, read up front (so
    // a set may be passed to its own methods).
    if (name == "add") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        // This test keeps the elements of a set distinct; when an equal element exists, the old
        // one stays.
        if (!contains(s.items(), x)) s.items().push_back(std::move(x));
        return PyValue::none();
    }
    if (name == "remove") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        // Differs from discard just in treating a missing element as a key error.
        if (!set_discard(s, x)) return key_error(value_repr(x));
        return PyValue::none();
    }
    if (name == "discard") {
        KZ_TRY(PyValue x, required_arg(args, 0, name));
        set_discard(s, x);
        return PyValue::none();
    }

    const Items r = s.items();
    std::vector<Items> a;
    a.reserve(args.size());
    for (const PyValue& arg : args) {
        // An argument that cannot be iterated fails here, before the name is matched and before
        // the set is changed.
        KZ_TRY(Items items, value_to_vec(arg));
        a.push_back(std::move(items));
    }
    // The in-place methods compute their whole result from the snapshots, then replace the
    // receiver's items in one step and return None.
    auto store = [&](Items items) {
        s.items() = std::move(items);
        return PyValue::none();
    };
    // For methods that read one argument; further ones are ignored. The pointer goes into `a`,
    // which must not grow while it is in use.
    auto first = [&]() -> Result<const Items*> {
        if (a.empty()) return type_error(std::string(name) + "() missing an argument");
        return &a[0];
    };

    if (name == "pop") {
        if (r.empty()) return key_error("'pop from an empty set'");
        // Takes the element at the front of the item list, and returns it from the snapshot
        // because the original is gone after the erase.
        s.items().erase(s.items().begin());
        return r.front();
    }
    if (name == "copy") return new_set(r);
    if (name == "clear") return store({});
    if (name == "union") return new_set(set_union(r, a));
    if (name == "update") return store(set_union(r, a));
    if (name == "intersection") return new_set(set_intersection(r, a));
    if (name == "intersection_update") return store(set_intersection(r, a));
    if (name == "difference") return new_set(set_difference(r, a));
    if (name == "difference_update") return store(set_difference(r, a));
    if (name == "symmetric_difference") {
        KZ_TRY(const Items* other, first());
        return new_set(set_symmetric_difference(r, *other));
    }
    if (name == "issubset") {
        KZ_TRY(const Items* other, first());
        // The argument need not be a set: any value that value_to_vec accepts works, and repeats
        // in it do not matter.
        return PyValue::from_bool(every_in(r, *other));
    }
    if (name == "issuperset") {
        KZ_TRY(const Items* other, first());
        // The same test with the roles swapped: each item of the argument must be in the receiver.
        return PyValue::from_bool(every_in(*other, r));
    }
    if (name == "isdisjoint") {
        KZ_TRY(const Items* other, first());
        return PyValue::from_bool(none_in(r, *other));
    }
    return unsupported_error("method set." + std::string(name));
}

}  // namespace kz

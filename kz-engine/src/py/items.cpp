// Item access, slices, membership and length. Texts are indexed, sliced and
// measured in characters (Unicode scalar values), not bytes; dictionaries are
// searched by value equality.
#include "internal.h"
#include "kz/py.h"
#include "kz/pyre.h"

namespace kz {

namespace {

// Reads, assigns, slices, searches and measures container values. Single access turns an index
// into a checked position with sequence_index, while a slice clamps its bounds and so cannot fail
// for being out of range. Slicing works on the copy made by value_to_vec and rebuilds a text or
// tuple in its own kind, anything else as a list. Text positions rest on telling UTF-8
// continuation bytes from the bytes that start a character. Of the operations here, value_setitem
// is the one that changes its operand.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of every character of a UTF-8 text, and the text's size
// last, so character i spans [starts[i], starts[i + 1]).
std::vector<std::size_t> char_starts(const std::string& s) {
    // A one-byte character followed by a two-byte one gives 0, 1, 3: two starts and the end.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!is_continuation(s[i])) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// A sequence index turned into a position in 0..n-1.
Result<std::size_t> sequence_index(const PyValue& key, std::size_t n) {
    KZ_TRY(std::int64_t i, value_to_i64(key));
    const auto len = static_cast<std::int64_t>(n);
    // Negative indexes count from the end, so the range test must follow: with n = 3, -1 becomes
    // 2, while -4 becomes -1 and fails.
    if (i < 0) i += len;
    if (i < 0 || i >= len) return index_error();
    return static_cast<std::size_t>(i);
}

// A slice bound: `v` (plus n when negative) clamped to lo..hi, or `absent`.
std::int64_t slice_bound(std::optional<std::int64_t> v, std::int64_t n, std::int64_t lo, std::int64_t hi,
                         std::int64_t absent) {
    // `absent` is returned as it is, without adding n, so -1 can serve as a bound before the first
    // item.
    if (!v) return absent;
    std::int64_t i = *v;
    // Cannot overflow, since a negative number and a length are added.
    if (i < 0) i += n;
    return i < lo ? lo : (i > hi ? hi : i);
}

}  // namespace

PyResult value_getitem(const PyValue& x, const PyValue& key) {
    switch (x.kind()) {
    case Kind::Str: {
        const std::string& s = x.str();
        const std::vector<std::size_t> starts = char_starts(s);
        // The closing entry is not a character, hence the - 1; it also keeps starts[i + 1] valid
        // for the last one.
        KZ_TRY(std::size_t i, sequence_index(key, starts.size() - 1));
        return new_str(std::string_view(s).substr(starts[i], starts[i + 1] - starts[i]));
    }
    case Kind::List:
    case Kind::Tuple: {
        KZ_TRY(std::size_t i, sequence_index(key, x.items().size()));
        return x.items()[i];
    }
    case Kind::Dict:
        if (const DictPair* pair = dict_find(x, key)) return pair->second;
        return key_error(value_repr(key));
    case Kind::Match: return match_group_value(x, key);
    default: return type_error("object is not subscriptable");
    }
}

Status value_setitem(const PyValue& x, const PyValue& key, PyValue value) {
    if (x.is(Kind::Dict)) {
        dict_set(x, key, std::move(value));
        return ok_status();
    }
    if (x.is(Kind::List)) {
        // Assignment replaces an existing item; an index equal to the length fails and does not
        // append.
        KZ_TRY(std::size_t i, sequence_index(key, x.items().size()));
        x.items()[i] = std::move(value);
        return ok_status();
    }
    return type_error("object does not support item assignment");
}

PyResult value_slice(const PyValue& x, std::optional<std::int64_t> start, std::optional<std::int64_t> stop,
                     std::optional<std::int64_t> step) {
    // The items are a private copy and each index is visited at most once, so the loops below may
    // move them out.
    KZ_TRY(std::vector<PyValue> items, value_to_vec(x));
    const std::int64_t s = step.value_or(1);
    if (s == 0) return value_error("slice step cannot be zero");
    const auto n = static_cast<std::int64_t>(items.size());
    std::vector<PyValue> picked;
    if (s > 0) {
        // With n = 5, start -2 becomes 3 and a missing stop becomes 5, which picks items 3 and 4.
        const std::int64_t lo = slice_bound(start, n, 0, n, 0);
        const std::int64_t hi = slice_bound(stop, n, 0, n, n);
        // Each loop stops before the next index would pass its bound, so a
        // huge step cannot overflow.
        for (std::int64_t i = lo; i < hi; i += s) {
            picked.push_back(std::move(items[static_cast<std::size_t>(i)]));
            if (hi - i <= s) break;
        }
    } else {
        // Going down, the bounds lie in -1..n-1, where -1 is the place before item 0. With n = 4,
        // step -2 and no bounds, hi = 3 and lo = -1 pick items 3 and 1. An explicit stop of -1
        // means n - 1 instead.
        const std::int64_t hi = slice_bound(start, n, -1, n - 1, n - 1);
        const std::int64_t lo = slice_bound(stop, n, -1, n - 1, -1);
        // Negated as unsigned because the lowest 64-bit integer has no positive signed
        // counterpart.
        const std::uint64_t down = 0 - static_cast<std::uint64_t>(s);
        for (std::int64_t i = hi; i > lo;) {
            picked.push_back(std::move(items[static_cast<std::size_t>(i)]));
            // Past this test `down` is smaller than the distance left, so it fits the signed type
            // and the subtraction stays above lo.
            if (static_cast<std::uint64_t>(i - lo) <= down) break;
            i -= static_cast<std::int64_t>(down);
        }
    }
    if (x.is(Kind::Str)) {
        std::string out;
        // Each picked item is a Str of one whole character, so joining them gives valid UTF-8 even
        // in reverse order.
        for (const auto& c : picked) out += c.str();
        return new_str(out);
    }
    if (x.is(Kind::Tuple)) return new_tuple(std::move(picked));
    return new_list(std::move(picked));
}

Result<bool> value_contains(const PyValue& container, const PyValue& item) {
    switch (container.kind()) {
    case Kind::Str:
        if (!item.is(Kind::Str)) return type_error("a str is required");
        // A byte search is enough, as one UTF-8 character cannot match inside another. An empty
        // item is found in every text.
        return container.str().find(item.str()) != std::string::npos;
    case Kind::Dict:
        for (const auto& pair : container.pairs()) {
            // A failing comparison ends the search with its error, but a match found earlier has
            // already returned true.
            KZ_TRY(bool equal, value_eq_checked(pair.first, item));
            if (equal) return true;
        }
        return false;
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set:
        for (const auto& e : container.items()) {
            KZ_TRY(bool equal, value_eq_checked(e, item));
            if (equal) return true;
        }
        return false;
    default: {
        KZ_TRY(std::vector<PyValue> items, value_to_vec(container));
        for (const auto& e : items) {
            KZ_TRY(bool equal, value_eq_checked(e, item));
            if (equal) return true;
        }
        return false;
    }
    }
}

PyResult value_len(const PyValue& x) {
    std::size_t n = 0;
    switch (x.kind()) {
    case Kind::Str:
        // Counts the bytes that start a character, which needs no table of offsets.
        for (char c : x.str())
            if (!is_continuation(c)) ++n;
        break;
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: n = x.items().size(); break;
    case Kind::Dict: n = x.pairs().size(); break;
    default: return type_error("object has no len()");
    }
    return PyValue::from_int(static_cast<std::int64_t>(n));
}

}  // namespace kz

// Values and errors: constructors, payload lifetime, truthiness, identity
// and the calling contract of Function values.
#include "internal.h"
#include "kz/py.h"
#include "kz/pympf.h"
#include "kz/pysym.h"
#include "kz/sym.h"

namespace kz {

namespace {

// Releasing a container releases what it holds, and a deeply nested value
// would release its levels in as many nested destructor calls. Instead the
// outermost release on a thread takes the contents of every container it
// frees onto one list and releases them from there, one at a time.
thread_local std::vector<PyValue>* g_releasing = nullptr;

void release_contents(std::vector<PyValue>& contents) {
    if (g_releasing) {
        // A release is already running further up this thread's stack, so the contents are handed
        // to its list and this destructor returns without going deeper.
        for (PyValue& v : contents) g_releasing->push_back(std::move(v));
        contents.clear();
        return;
    }
    // The list lives in the outermost call's frame, and g_releasing points to it just while the
    // loop below runs.
    std::vector<PyValue> pending = std::move(contents);
    g_releasing = &pending;
    while (!pending.empty()) {
        // Freeing this value's payload may append its contents to `pending`.
        PyValue v = std::move(pending.back());
        // The slot must go before v is destroyed at the end of the iteration: that may append to
        // `pending`, and a later pop would then remove a new entry.
        pending.pop_back();
    }
    // Leaving the pointer set would make the next release on this thread append to a vector that
    // no longer exists.
    g_releasing = nullptr;
}

}  // namespace

ListData::ListData(std::vector<PyValue> x) : items(std::move(x)) {}
ListData::~ListData() { release_contents(items); }
DictData::DictData(std::vector<DictPair> x) : pairs(std::move(x)) {}
// Keys and values are flattened into one list, since either may hold nested containers and
// release_contents takes plain values.
DictData::~DictData() {
    std::vector<PyValue> contents;
    contents.reserve(2 * pairs.size());
    for (DictPair& pair : pairs) {
        contents.push_back(std::move(pair.first));
        contents.push_back(std::move(pair.second));
    }
    pairs.clear();
    release_contents(contents);
}

// Keeps integers in one form: whatever fits in 64 signed bits becomes an Int, so a BigInt made
// here lies outside that range and cannot be zero. value_truthy counts on this.
PyValue int_from_bigint(const BigInt& b) {
    static_assert(sizeof(long) == 8, "signed 64-bit integers are GMP longs");
    if (mpz_fits_slong_p(b.get_mpz_t())) return PyValue::from_int(mpz_get_si(b.get_mpz_t()));
    return PyValue::from_payload(Kind::BigInt, new BigIntData(b));
}

PyValue PyValue::from_bigint(const BigInt& b) { return int_from_bigint(b); }

PyValue PyValue::from_rational(Rational r) { return from_payload(Kind::Fraction, new FractionData(std::move(r))); }

PyValue new_str(std::string_view utf8) { return PyValue::from_payload(Kind::Str, new StrData(std::string(utf8))); }
PyValue new_list(std::vector<PyValue> items) {
    return PyValue::from_payload(Kind::List, new ListData(std::move(items)));
}
PyValue new_tuple(std::vector<PyValue> items) {
    return PyValue::from_payload(Kind::Tuple, new ListData(std::move(items)));
}
PyValue new_dict(std::vector<DictPair> pairs) {
    return PyValue::from_payload(Kind::Dict, new DictData(std::move(pairs)));
}
// Sets and tuples share the payload type of lists and differ by kind alone. Duplicates are not
// removed here, so the caller must pass distinct items.
PyValue new_set(std::vector<PyValue> items) { return PyValue::from_payload(Kind::Set, new ListData(std::move(items))); }
PyValue new_float_list(std::span<const double> xs) {
    std::vector<PyValue> items;
    items.reserve(xs.size());
    for (double x : xs) items.push_back(PyValue::from_float(x));
    return new_list(std::move(items));
}
PyValue new_function(NativeFunction fn) {
    return PyValue::from_payload(Kind::Function, new FunctionData(std::move(fn)));
}

bool value_truthy(const PyValue& v) {
    switch (v.kind()) {
    case Kind::None: return false;
    case Kind::Bool: return v.as_bool();
    case Kind::Int: return v.as_int() != 0;
    case Kind::BigInt: return true;
    // -0.0 counts as false, and NaN as true because it compares unequal to 0.0.
    case Kind::Float: return v.as_float() != 0.0;
    case Kind::Complex: return v.re() != 0.0 || v.im() != 0.0;
    case Kind::Fraction: return v.rational().get_num() != 0;
    case Kind::Str: return !v.str().empty();
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return !v.items().empty();
    case Kind::Dict: return !v.pairs().empty();
    case Kind::Function:
    case Kind::Pattern:
    case Kind::Match: return true;
    case Kind::Expr: return expr_truthy(v);
    case Kind::Poly: return poly_truthy(v);
    case Kind::Mpf: return mpf_truthy(v);
    }
    return false;
}

bool value_is(const PyValue& a, const PyValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::None: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    // Follows CPython's cache of small integers: 256 is identical to 256, but 257 is not identical
    // to 257.
    case Kind::Int: return a.as_int() == b.as_int() && a.as_int() >= -5 && a.as_int() <= 256;
    case Kind::Str:
    case Kind::List:
    case Kind::Tuple:
    case Kind::Dict:
    // Identity means sharing one payload; two equal strings built separately are different
    // objects.
    case Kind::Set: return a.payload() == b.payload();
    // The remaining kinds are not identical even to themselves, whatever payload they share.
    default: return false;
    }
}

// The kind is tested first because f.function() presumes a function payload. An error returned by
// the native function is passed on as it is.
PyResult call_function(const PyValue& f, std::span<const PyValue> args) {
    if (!f.is(Kind::Function)) return type_error("object is not callable");
    return f.function()(args);
}

}  // namespace kz

namespace kz {

// A linear scan, so the cost grows with the size of the dict. The result points into the pair
// vector and may dangle once a new key is added.
DictPair* dict_find(const PyValue& d, const PyValue& key) {
    for (auto& pair : d.pairs())
        if (value_eq(pair.first, key)) return &pair;
    return nullptr;
}

// An existing entry keeps its key and its place and gets the new value; a new key goes to the end,
// so the pairs stay in insertion order. The const reference protects the handle, not the shared
// contents.
void dict_set(const PyValue& d, PyValue key, PyValue value) {
    if (DictPair* pair = dict_find(d, key)) {
        pair->second = std::move(value);
        return;
    }
    d.pairs().emplace_back(std::move(key), std::move(value));
}

}  // namespace kz

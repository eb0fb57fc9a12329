// Operators, item access and built-in functions of the value runtime.
// Included by py.h; include py.h instead.
#pragma once

#include <optional>

namespace kz {

// ---- Item access, slices, membership and length ------------------------------

// x[key].
PyResult value_getitem(const PyValue& x, const PyValue& key);
// x[key] = value; `value` is stored or released. A failure changes nothing.
Status value_setitem(const PyValue& x, const PyValue& key, PyValue value);

// ---- Built-in functions ---------------------------------------------------------

// l.sort() or l.sort(key=f): sorts the List in place, stably.
Status list_sort(const PyValue& l, const std::optional<PyValue>& key);

}  // namespace kz

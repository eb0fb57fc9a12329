// The helpers shared by the procedure group files.
#include "ctrl/procedures/group.h"

#include "ctrl/poly.h"

namespace ctrl {

kz::PyResult make_dict(std::vector<std::pair<const char*, kz::PyValue>> entries) {
    std::vector<kz::DictPair> pairs;
    pairs.reserve(entries.size());
    for (auto& [k, v] : entries) pairs.emplace_back(S(k), std::move(v));
    return kz::new_dict(std::move(pairs));
}

kz::PyResult checked_tf(const kz::PyValue& num, const kz::PyValue& den, bool proper) {
    return check_transfer_function(num, den, kz::PyValue::from_bool(proper), kz::PyValue::from_bool(false), I(9));
}

}  // namespace ctrl

// The helpers shared by the procedure group files.
#include "group.h"

#include <cmath>
#include <limits>

#include "ctrl/lib.h"
#include "ctrl/poly.h"

namespace ctrl {

// Builds the procedures' result dicts, runs the transfer-function check they share, and narrows
// long double results to Floats. The wide results pass through the same dict builder before being
// cleaned.
kz::PyResult make_dict(std::vector<std::pair<const char*, kz::PyValue>> entries) {
    std::vector<kz::DictPair> pairs;
    pairs.reserve(entries.size());
    // The by-value parameter owns its entries, so their values can be moved out.
    for (auto& [k, v] : entries) pairs.emplace_back(S(k), std::move(v));
    return kz::new_dict(std::move(pairs));
}

kz::PyResult checked_tf(const kz::PyValue& num, const kz::PyValue& den, bool proper) {
    return check_transfer_function(num, den, kz::PyValue::from_bool(proper), kz::PyValue::from_bool(false), I(9));
}

// Where long double is no wider than double (max_exponent 1024), the wide formulas would overflow
// just as double does.
static_assert(std::numeric_limits<long double>::max_exponent >= 16384,
              "the wide routes need an extended exponent range");

kz::PyResult wide_answer(std::vector<std::pair<const char*, long double>> results) {
    std::vector<std::pair<const char*, kz::PyValue>> entries;
    entries.reserve(results.size());
    for (const auto& [name, value] : results) {
        const double x = static_cast<double>(value);
        // Tested after narrowing: 1e400 is finite as a long double but infinite as a double.
        KZ_CHECK(require(std::isfinite(x), kBeyondFloatRange));
        entries.emplace_back(name, F(x));
    }
    KZ_TRY(kz::PyValue result, make_dict(std::move(entries)));
    return clean_output(result);
}

}  // namespace ctrl

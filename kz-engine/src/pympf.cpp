#include "pympf.h"

#include <limits>

namespace kz {

// No operation creates an Mpf value yet; these answer for the kind until the
// multi-precision arithmetic is in place.
PartialOrdering mpf_cmp(const PyValue&, const PyValue&) { return PartialOrdering::Unordered; }
double mpf_value_to_float(const PyValue&) { return std::numeric_limits<double>::quiet_NaN(); }
bool mpf_truthy(const PyValue&) { return true; }
std::optional<PyResult> mpf_binop(const PyValue&, const PyValue&, std::string_view) { return std::nullopt; }

}  // namespace kz

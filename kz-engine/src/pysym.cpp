#include "kz/pysym.h"

namespace kz {

// No operation creates a Poly value yet; these answer for the kind until the
// polynomials are in place.
bool poly_value_eq(const PyValue&, const PyValue&) { return false; }
bool poly_truthy(const PyValue&) { return false; }
std::string poly_value_repr(const PyValue& v) { return "Poly(" + poly_value_text(v) + ", x, domain='QQ')"; }
std::string poly_value_text(const PyValue&) { return "0"; }

}  // namespace kz

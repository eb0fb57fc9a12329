#include "pyre.h"

namespace kz {

// No operation creates a Pattern or Match value yet; these answer for the
// kinds until the regular expressions are in place.
std::string pattern_value_repr(const PyValue&) { return "re.compile('')"; }
std::string match_value_repr(const PyValue&) { return "<re.Match object; span=(0, 0), match=''>"; }
PyResult match_group_value(const PyValue&, const PyValue&) { return index_error(); }

}  // namespace kz

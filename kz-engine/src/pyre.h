// Regular expressions: what the value runtime hands a Pattern or Match to.
#pragma once

#include <string>

#include "py.h"

namespace kz {

// "re.compile({quoted source})".
std::string pattern_value_repr(const PyValue& v);
// "<re.Match object; span=({}, {}), match={}>".
std::string match_value_repr(const PyValue& v);
// The text of a group of a Match (an Int number or a Str name), or None when
// the group took no part; Index for a group that does not exist.
PyResult match_group_value(const PyValue& match, const PyValue& group);

}  // namespace kz

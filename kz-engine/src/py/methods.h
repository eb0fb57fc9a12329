// Method calls by name and the methods of strings, lists, tuples, dicts and
// sets. Included by py.h; include py.h instead.
#pragma once

namespace kz {

}  // namespace kz

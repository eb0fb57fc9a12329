// The question reader's entry: a typed question to its answer record.
#include "kz/ask.h"

namespace kz {

json::Value ask(const Model& /*model*/, std::string_view /*question*/) {
    json::Value record = json::Value::object();
    record.set("outcome", json::Value::string("UNRECOGNIZED_FORMAT"));
    return record;
}

}  // namespace kz

/*
 * Checks parsed JSON values against the shape a caller expects and copies them out, stopping at
 * the first fault. The record and list readers walk a container and hand its values to the
 * caller's own readers; a fault coming back gets the container's step put in front, so inner
 * readers need not know where they are. An empty Read means success. Output written before a fault
 * stays written, so a record is usable only after success.
 */
#include "fields.h"

#include <vector>

namespace kestro::fields {

namespace {

std::string_view type_text(const kz::json::Value& v) {
    switch (v.type()) {
    case kz::json::Type::Null: return "null";
    case kz::json::Type::Bool: return "a boolean";
    case kz::json::Type::Number: return "a number";
    case kz::json::Type::String: return "a string";
    case kz::json::Type::Array: return "a sequence";
    case kz::json::Type::Object: return "a map";
    }
    return "a value";
}

}  // namespace

std::string Fault::text() const { return path.empty() ? message : message + " at " + path; }

Fault invalid_type(const kz::json::Value& v, std::string_view expected) {
    return Fault{"invalid type: " + std::string(type_text(v)) + ", expected " + std::string(expected), {}};
}

Fault nested(Fault inner, std::string_view step) {
    // Faults travel from the inside out, so the step goes in front: "[2]" and then ".eq" give
    // ".eq[2]".
    inner.path.insert(0, step);
    return inner;
}

std::string member_step(std::string_view name) { return "." + std::string(name); }

std::string item_step(std::size_t index) { return "[" + std::to_string(index) + "]"; }

Read read_record(const kz::json::Value& v, std::string_view expected, std::initializer_list<Field> fields) {
    if (!v.is_object()) return invalid_type(v, expected);
    // Runs parallel to `fields`: seen[i] belongs to the field at position i.
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [name, value] : v.members()) {
        std::size_t i = 0;
        for (const Field& field : fields) {
            if (field.name == name) break;
            ++i;
        }
        if (i == fields.size()) continue;
        const Field& field = *(fields.begin() + i);
        // Tested before the reader runs, so the first value is not overwritten by the second.
        if (seen[i]) return Fault{"duplicate field `" + name + "`", {}};
        seen[i] = true;
        if (Read fault = field.read(value)) return nested(std::move(*fault), member_step(name));
    }
    // Missing fields are looked for after all members are read, so a fault in a member that is
    // present is reported first.
    std::size_t i = 0;
    for (const Field& field : fields) {
        if (field.required && !seen[i]) return Fault{"missing field `" + std::string(field.name) + "`", {}};
        ++i;
    }
    return std::nullopt;
}

Read read_string(const kz::json::Value& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
}

Read read_optional_string(const kz::json::Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
}

Read read_items(const kz::json::Value& v, const std::function<Read(const kz::json::Value&)>& item) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    for (std::size_t i = 0; i < v.items().size(); ++i)
        if (Read fault = item(v.items()[i])) return nested(std::move(*fault), item_step(i));
    return std::nullopt;
}

}  // namespace kestro::fields

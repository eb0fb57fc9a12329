// Reading JSON documents into records with named fields, strictly: a named
// field that is missing (when required) or repeated is an error, a value of
// the wrong JSON type is an error, and members the record does not name are
// skipped whatever their value. Shared by the readers of the index and the
// model descriptor.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "kz/json.h"

namespace kestro::fields {

// A reading fault: its message and where it lies, as a path of member names
// and list positions (".caps.ctrl_x.eq[2]").
struct Fault {
    std::string message;
    std::string path;

    // "{message}", followed by " at {path}" when the path is not empty.
    std::string text() const;
};

using Read = std::optional<Fault>;

// The fault of a value of the wrong type: "invalid type: a number, expected a string".
Fault invalid_type(const kz::json::Value& v, std::string_view expected);

// The fault `inner` seen from one level up: `step` (".name" or "[3]") is put
// in front of its path.
Fault nested(Fault inner, std::string_view step);
std::string member_step(std::string_view name);
std::string item_step(std::size_t index);

// One named field of a record and its reader.
struct Field {
    std::string_view name;
    bool required;
    std::function<Read(const kz::json::Value&)> read;
};

// Reads `v` as the record `expected` ("struct IndexModel"): an object whose
// members named by `fields` are read, each at most once, with every required
// one present.
Read read_record(const kz::json::Value& v, std::string_view expected, std::initializer_list<Field> fields);

// Readers of plain values.
Read read_string(const kz::json::Value& v, std::string& out);
Read read_optional_string(const kz::json::Value& v, std::optional<std::string>& out);

// Reads every item of a JSON array with `item`.
Read read_items(const kz::json::Value& v, const std::function<Read(const kz::json::Value&)>& item);

}  // namespace kestro::fields

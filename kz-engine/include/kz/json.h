// JSON values, a strict RFC 8259 parser and a deterministic writer.
//
// Two properties set this module apart from general-purpose JSON libraries:
//  * objects keep their members in insertion order, duplicates included, so
//    readers that must reject duplicate keys can see them;
//  * numbers are kept as their decimal text, exactly as written ("-0",
//    "1e400", "0.1000" and 23-digit integers survive parse -> write), so code
//    that reads request numbers decides itself how to interpret that text.
//
// Failures are returned as values; the parser does not throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kz::json {

enum class Type { Null, Bool, Number, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
public:
    Value() = default;  // null

    static Value null();
    static Value boolean(bool b);
    // Absent unless `text` matches the RFC 8259 number grammar exactly:
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    static std::optional<Value> number(std::string_view text);
    // The caller guarantees that `text` matches the number grammar (checked by
    // assert in debug builds).
    static Value number_unchecked(std::string text);
    static Value integer(std::int64_t i);  // the decimal text of i
    // `utf8` must be valid UTF-8; the writer copies non-ASCII bytes unchanged.
    static Value string(std::string utf8);
    static Value array(std::vector<Value> items = {});
    static Value object(std::vector<Member> members = {});

    Type type() const { return static_cast<Type>(data_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_number() const { return type() == Type::Number; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    bool as_bool() const;                    // precondition: is_bool()
    const std::string& number_text() const;  // precondition: is_number()
    const std::string& as_string() const;    // precondition: is_string()

    const std::vector<Value>& items() const;  // precondition: is_array()
    std::vector<Value>& items();
    const std::vector<Member>& members() const;  // precondition: is_object()
    std::vector<Member>& members();

    // Objects: the value of the LAST member named `key`, or nullptr. Always
    // nullptr for values that are not objects.
    const Value* find(std::string_view key) const;
    // Objects: replaces the value of the last member named `key` in place,
    // keeping its position; appends a new member if there is none.
    void set(std::string key, Value v);
    void push_back(Value v);  // precondition: is_array()

    // Structural equality: numbers compare by text ("1.0" != "1"), objects by
    // member order and content.
    bool operator==(const Value& other) const;

private:
    struct NumberText {
        std::string text;
        bool operator==(const NumberText&) const = default;
    };
    // Alternative order matches `Type`, so type() is the variant index.
    using Data = std::variant<std::monostate, bool, NumberText, std::string, std::vector<Value>, std::vector<Member>>;

    explicit Value(Data data) : data_(std::move(data)) {}

    Data data_;
};

// True if `object` has two members with the same key. Looks at this object
// only, not at nested ones; false for values that are not objects.
bool has_duplicate_keys(const Value& object);

struct ParseError {
    std::string message;     // a short English sentence, e.g. "invalid number"
    std::size_t line = 1;    // 1-based; lines end at LF
    std::size_t column = 1;  // 1-based, counted in bytes
    std::size_t offset = 0;  // 0-based byte offset of the error

    // "{message} at line {line}, column {column}"
    std::string text() const;
};

class ParseResult {
public:
    ParseResult(Value value) : result_(std::move(value)) {}
    ParseResult(ParseError error) : result_(std::move(error)) {}

    bool ok() const { return result_.index() == 0; }
    const Value& value() const;       // precondition: ok()
    Value& value();                   // precondition: ok(); allows moving the value out
    const ParseError& error() const;  // precondition: !ok()

private:
    std::variant<Value, ParseError> result_;
};

// Parses exactly one JSON value (RFC 8259, strict), optionally surrounded by
// whitespace. The whole input must be valid UTF-8. Arrays and objects nested
// deeper than `max_depth` are rejected; the parser's recursion is bounded by
// `max_depth`, so keep it modest.
ParseResult parse(std::string_view text, std::size_t max_depth = 128);

// ---- Infinite numbers ----------------------------------------------------------
// JSON has no number for infinity. An answer value that is infinite (the gain
// margin of a loop whose phase never reaches -180 degrees) is written as the
// string "inf" or "-inf", the spelling that the float readers of most
// languages accept; null keeps its meaning "no value" (a crossing frequency
// that does not exist). A reader that expects a number and finds a string
// checks these two texts; no other string stands for a number.

// The string "inf" or "-inf".
Value infinity(bool negative);
// +infinity or -infinity for the strings "inf" and "-inf"; nothing for every
// other value.
std::optional<double> infinity_value(const Value& v);

// Compact form without any whitespace: {"a":1,"b":[true,null]}
std::string write(const Value& v);
// One member or item per line, `indent` spaces per level, ": " after keys,
// empty arrays and objects as [] and {}. No trailing newline.
std::string write_pretty(const Value& v, int indent = 2);

}  // namespace kz::json

// Method calls by name and the methods of strings, lists, tuples, dicts and
// sets. Included by py.h; include py.h instead.
#pragma once

namespace kz {

// ---- Method calls by name ----------------------------------------------------

// receiver.name(*args): the name is looked up in the fixed method table of
// the receiver's kind (byte for byte, case-sensitive). Arguments beyond those
// a method reads are ignored; a name the kind lacks fails with Unsupported.
PyResult call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

// A copy of argument i, or Type "{method}() missing an argument".
PyResult required_arg(std::span<const PyValue> args, std::size_t i, std::string_view method);

// The text of argument i: Type "a str is required" for any other kind (None
// included), Type "missing argument" when it was not passed. The view points
// into the argument's payload and lives as long as the argument.
Result<std::string_view> text_arg(std::span<const PyValue> args, std::size_t i);

// The longest text, in bytes, that a string method or a regular-expression
// substitution builds. A longer result is refused before it is built, so an
// input cannot make the runtime exhaust memory.
inline constexpr std::size_t kMaxMethodTextBytes = std::size_t{1} << 28;
// Unsupported "a text beyond 268435456 bytes" when `bytes` exceeds it.
Status check_text_size(std::size_t bytes);

}  // namespace kz

// Failures as values: every operation that can fail returns a Result holding
// either its value or its error. No exception crosses a module boundary.
//
// The failure type of each layer, from the bottom up:
//  - the value runtime and everything that computes on values (the math,
//    fraction, format and regular-expression modules, the control toolkits
//    and compute functions): ErrorKind, as Result<T>, PyResult or Status. A
//    Value error of a compute function is a refusal for the user; any other
//    kind is a defect of the computation.
//  - the readers of texts and documents (units, formula trees, the model
//    pack): a message text, as Result<T, std::string>; the JSON parser its
//    json::ParseError with line and column.
//  - input coercion: CoerceError, a refusal sentence or none for a wrong
//    shape.
//  - a model's procedures as the capability runner sees them:
//    ProcedureOutcome (solved, refused with a sentence, or failed).
//  - the capability runner: an Answer, whose outcome names refusals,
//    missing inputs and internal errors; nothing fails past it.
//  - a defect that no value can carry (broken embedded data): panic(),
//    which reports and ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "kz/panic.h"

namespace kz {

// The error of a value operation. Value, Type, Key, Unsupported and Other
// carry a message; ZeroDivision, Overflow and Index carry none.
struct ErrorKind {
    enum Variant : std::uint8_t { Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other };
    Variant kind;
    std::string message;

    bool operator==(const ErrorKind&) const = default;
};

inline ErrorKind value_error(std::string m) { return {ErrorKind::Value, std::move(m)}; }
inline ErrorKind zero_division_error() { return {ErrorKind::ZeroDivision, {}}; }
inline ErrorKind overflow_error() { return {ErrorKind::Overflow, {}}; }
inline ErrorKind type_error(std::string m) { return {ErrorKind::Type, std::move(m)}; }
inline ErrorKind key_error(std::string m) { return {ErrorKind::Key, std::move(m)}; }
inline ErrorKind index_error() { return {ErrorKind::Index, {}}; }
inline ErrorKind unsupported_error(std::string m) { return {ErrorKind::Unsupported, std::move(m)}; }
inline ErrorKind other_error(std::string m) { return {ErrorKind::Other, std::move(m)}; }

// Either a T or an error (an ErrorKind unless another error type is named;
// the two types must differ).
template <class T, class E = ErrorKind>
class [[nodiscard]] Result {
public:
    Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}  // NOLINT: implicit by design
    Result(E e) : v_(std::in_place_index<1>, std::move(e)) {}  // NOLINT

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; reading it from an error is a defect that stops the program.
    T& value() & {
        expect(ok(), "Result::value() of an error");
        return *std::get_if<0>(&v_);
    }
    const T& value() const& {
        expect(ok(), "Result::value() of an error");
        return *std::get_if<0>(&v_);
    }
    T&& value() && {
        expect(ok(), "Result::value() of an error");
        return std::move(*std::get_if<0>(&v_));
    }

    // The error; reading it from a value is a defect that stops the program.
    const E& error() const& {
        expect(!ok(), "Result::error() of a value");
        return *std::get_if<1>(&v_);
    }
    E&& error() && {
        expect(!ok(), "Result::error() of a value");
        return std::move(*std::get_if<1>(&v_));
    }

private:
    // Checked in every build (a wrong access would otherwise read the other
    // alternative's bytes), as a panic rather than an exception.
    static void expect(bool holds, const char* what) {
        if (!holds) [[unlikely]]
            panic(what);
    }

    std::variant<T, E> v_;
};

// The value of an operation that gives nothing.
struct Done {
    bool operator==(const Done&) const = default;
};
// The result of an operation that gives nothing but may fail.
using Status = Result<Done>;
inline Status ok_status() { return Done{}; }

}  // namespace kz

#define KZ_CONCAT_INNER_(a, b) a##b
#define KZ_CONCAT_(a, b) KZ_CONCAT_INNER_(a, b)
#define KZ_TRY_IMPL_(tmp, decl, expr)             \
    auto tmp = (expr);                            \
    if (!tmp.ok()) return std::move(tmp).error(); \
    decl = std::move(tmp).value()

// KZ_TRY(auto x, f()); binds the value of f() to x, or returns its error
// from the enclosing function (whose return type must accept an ErrorKind).
#define KZ_TRY(decl, expr) KZ_TRY_IMPL_(KZ_CONCAT_(kz_try_, __LINE__), decl, expr)

// KZ_CHECK(f()); returns the error of f() from the enclosing function.
#define KZ_CHECK(expr)                                                \
    do {                                                              \
        auto kz_check_r_ = (expr);                                    \
        if (!kz_check_r_.ok()) return std::move(kz_check_r_).error(); \
    } while (0)

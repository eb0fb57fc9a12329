// Physical dimensions, unit texts and quantity lookup.
//
// A `Dimension` holds the exact rational exponents of the eight base
// dimensions; `parse_unit` reads a unit expression such as 'kg*m^2/s^2' or
// 'kΩ' into its SI factor and dimension; `check_given_unit` splits a given
// value such as '3.5 km' into number and unit text; `find_quantity` resolves
// a user's name for a quantity to one symbol of a relation. All functions
// are pure and may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/lib.h"
#include "kz/result.h"

namespace kz {

// An exact exponent: num/den, reduced, den > 0; zero is 0/1.
struct Exponent {
    std::int64_t num = 0;
    std::int64_t den = 1;
    bool operator==(const Exponent&) const = default;
};

// Positions of the base dimensions in `Dimension::exps` (the order of a
// model pack's "dim" lists).
enum DimIndex : std::size_t {
    kDimMass,
    kDimLength,
    kDimTime,
    kDimCurrent,
    kDimTemperature,
    kDimAmount,
    kDimLuminous,
    kDimAngle,
    kDimCount
};

// The exponents of mass, length, time, current, temperature, amount,
// luminous intensity and angle. Equal exactly when all eight pairs are.
struct Dimension {
    std::array<Exponent, kDimCount> exps{};
    bool operator==(const Dimension&) const = default;
};

// A parsed unit: a value v in it is v * factor (+ offset, for kinds that are
// not differences) in SI. Only degrees Celsius have an offset.
struct Unit {
    Dimension dim;
    double factor = 1.0;
    double offset = 0.0;
    // The same unit: equal dimension, factor and offset.
    bool operator==(const Unit&) const = default;
};

// One quantity kind of a model pack: its name, the text of its SI unit ("1"
// when dimensionless), its dimension, and whether it measures an interval
// (then no unit offset applies).
struct KindSpec {
    std::string name;
    std::string unit;
    Dimension dim;
    bool difference = false;
};

// Default value of a relation symbol, as a model pack gives it.
struct SymbolDefault {
    double value = 0.0;
    std::string unit;
    std::optional<std::string> assumption;
    std::vector<std::string> unless;
};

// One quantity of a formula relation. `role` is "plain" and `sign` "any"
// when the pack gives none.
struct RelationSymbol {
    std::string name;
    std::optional<SymbolDefault> default_value;
    std::string role = "plain";
    std::string sign = "any";
    std::string kind;
    std::string desc;
};

// A model's quantity kinds by name, and its label phrases: phrase to
// (kind, role).
using KindMap = std::unordered_map<std::string, KindSpec>;
using LabelMap = std::unordered_map<std::string, std::pair<std::string, std::string>>;

// Reads an exponent text: '2', '-3', '1/2', '3/-6', '0.25', '.5'. White
// space around the text (and around each side of a '/') is ignored. Gives
// nothing for anything else, for a zero denominator and for values that do
// not fit 64 bits.
std::optional<Exponent> parse_exponent(std::string_view text);

// The dimension with every exponent multiplied by p/q. Nothing when q is 0
// or an exponent leaves the 64-bit range.
std::optional<Dimension> dim_pow(const Dimension& d, std::int64_t p, std::int64_t q);

// Reads a unit expression of at most 60 characters into its unit, or the
// refusal text ("empty or oversized unit", "not a unit: {}", "unknown unit:
// {}", "unbalanced parenthesis", "an offset unit cannot be combined with
// another unit", "an offset unit cannot be raised to a power").
Result<Unit, std::string> parse_unit(std::string_view text);

// Splits a given value into a number and a unit text: numbers take
// `default_unit`; a text such as '  -3.5e2 km ' gives (-350, "km"). Nothing
// for JSON values and for texts that do not start with a number.
std::optional<std::pair<double, std::string>> check_given_unit(const InputValue& value, std::string_view default_unit);

// The canonical name of the one symbol of a relation that `name` refers to:
// by exact name, "kind/role", kind name, label phrase or description.
// Nothing when no rule finds exactly one.
std::optional<std::string> find_quantity(const std::vector<RelationSymbol>& symbols, const LabelMap& labels,
                                         std::string_view name);

}  // namespace kz

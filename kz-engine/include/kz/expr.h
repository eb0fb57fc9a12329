// Formula trees of a model pack, their numeric evaluation in complex 64-bit
// arithmetic, and evaluation with first-order error bounds, magnitudes and
// signs. Reading and evaluation never raise: they give a value or an error
// text, and overflow, NaN and infinity flow through as values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kz/complex.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kz {

// The functions of a `Func` node, in the order of their internal index.
enum class FuncId : std::uint8_t {
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Exp,
    Expm1,
    Log,
    Log1p,
    Abs,
    Sinh,
    Cosh,
    Tanh,
    LambertW,       // principal branch
    LambertWLower,  // branch -1
};

// A formula tree; a node owns its children and is immutable once read.
struct Formula {
    enum class Kind : std::uint8_t { Num, Ratio, Complex, Sym, Add, Mul, Pow, Func };

    Kind kind = Kind::Num;
    double a = 0.0;             // Num: the value; Ratio: numerator; Complex: re
    double b = 0.0;             // Ratio: denominator; Complex: im
    std::string name;           // Sym: the symbol name
    FuncId func = FuncId::Sin;  // Func: the function
    std::vector<Formula> args;  // Add terms, Mul factors, Pow [base, exponent], Func arguments

    static Formula num(double x);
    static Formula ratio(double p, double d);
    static Formula complex(double re, double im);
    static Formula sym(std::string name);
    static Formula add(std::vector<Formula> terms);
    static Formula mul(std::vector<Formula> factors);
    static Formula pow(Formula base, Formula exponent);
    static Formula call(FuncId f, std::vector<Formula> args);
};

// The values of the symbols, by name.
using SymbolValues = std::unordered_map<std::string, double>;

// A value with a first-order bound on its absolute error.
struct BoundedValue {
    double re = 0.0;
    double im = 0.0;
    double err = 0.0;
};

// ---- reading ----

// One formula from its JSON node, or the reading error.
Result<Formula, std::string> expr_from_json(const json::Value& node);
// A JSON array of nodes ("bad list" for any other JSON type; the first error wins).
Result<std::vector<Formula>, std::string> read_formula_list(const json::Value& list);

// ---- evaluation ----

// The value of a formula for the given symbol values, or the evaluation error.
Result<Complex, std::string> eval_node(const Formula& f, const SymbolValues& values);

enum class LambertBranch : std::uint8_t { Principal, Lower };
// The real Lambert W of x on a branch, or the error text.
Result<double, std::string> lambert_w(double x, LambertBranch branch);

// The complex functions of formula evaluation: principal values, real
// arithmetic while the argument is real, no range checks (a NaN or an
// infinity is a value like any other). Apart from the runtime's checked
// cmath kernels (kz::cmath) by their namespace.
namespace formula {

double abs(Complex z);
Complex log(Complex z);
Complex exp(Complex z);
Complex sin(Complex z);
Complex cos(Complex z);
Complex asin(Complex z);
Complex acos(Complex z);
// The principal power z^w.
Complex pow(Complex z, Complex w);

}  // namespace formula

// ---- error bounds, magnitudes and signs ----

// The value of eval_node together with a bound on its absolute error.
Result<BoundedValue, std::string> eval_with_error(const Formula& f, const SymbolValues& values);
// True when the value is finite and at least twice its error bound (or both are 0).
bool value_is_reliable(const Formula& f, const SymbolValues& values);
// True when the formula is reliable node by node, allowing sums whose
// magnitude is known although their value under- or overflows.
bool is_well_conditioned(const Formula& f, const SymbolValues& values);
// log10 of the modulus by direct evaluation; nothing for errors, non-finite
// values and zero.
std::optional<double> value_magnitude(const Formula& f, const SymbolValues& values);
// log10 of the modulus worked out from the structure, so that values far
// beyond the float range can be described.
std::optional<double> log10_magnitude(const Formula& f, const SymbolValues& values);
// +1.0 or -1.0 when the sign of the value can be decided.
std::optional<double> formula_sign(const Formula& f, const SymbolValues& values);
// True when any node of the tree is a log1p.
bool contains_log1p(const Formula& f);
// (sum of values, sum of error bounds) of the formulas with the symbol `name`
// set to `value` in a copy of the map; nothing when one fails, is not finite
// or is not real.
std::optional<std::pair<double, double>> sum_with_override(const std::vector<Formula>& formulas,
                                                           const SymbolValues& values, const std::string& name,
                                                           double value);

}  // namespace kz

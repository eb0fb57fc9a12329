// Internal to the procedure group files of control-systems/src/procedures:
// what every group needs to write its compute functions and its rows of the
// dispatcher table. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"
#include "ctrl/procedures.h"
#include "kz/py.h"

namespace ctrl {

// ---- Values ------------------------------------------------------------------

inline kz::PyValue S(const char* s) { return kz::new_str(s); }

// seq[i], with Python's negative indices.
inline kz::PyResult item(const kz::PyValue& seq, std::int64_t i) { return kz::value_getitem(seq, I(i)); }

// A dict of text keys in the order given.
kz::PyResult make_dict(std::vector<std::pair<const char*, kz::PyValue>> entries);

// The checked (num, den) pair of trimmed float lists, at most 9 entries each;
// `proper` refuses a numerator of higher degree than the denominator.
kz::PyResult checked_tf(const kz::PyValue& num, const kz::PyValue& den, bool proper);

// The wide route of a procedure whose formulas, on extreme inputs, form
// products or quotients beyond the double range although its results are
// ordinary numbers: the formulas run in long double, whose exponent range
// holds them, and end here. The dict of the named results as Floats,
// cleaned; refused with kBeyondFloatRange when a result does not fit a
// double.
kz::PyResult wide_answer(std::vector<std::pair<const char*, long double>> results);

// ---- Table rows ----------------------------------------------------------------

template <class F>
struct ComputeArity;
template <class R, class... A>
struct ComputeArity<R (*)(A...)> : std::integral_constant<std::size_t, sizeof...(A)> {};

template <auto Fn, std::size_t... Is>
kz::PyResult call_at(std::span<const kz::PyValue> a, std::index_sequence<Is...>) {
    return Fn(a[Is]...);
}

// &call<compute_fn> adapts a compute function that takes its inputs as
// separate `const PyValue&` arguments to the table's ComputeFn.
template <auto Fn>
kz::PyResult call(std::span<const kz::PyValue> a) {
    constexpr std::size_t n = ComputeArity<decltype(Fn)>::value;
    if (a.size() != n) return kz::type_error("a procedure received the wrong number of inputs");
    return call_at<Fn>(a, std::make_index_sequence<n>{});
}

// A required input, an optional one with its default, and the defaults.
inline ProcedureInput req(const char* symbol) { return {symbol, std::nullopt}; }
inline ProcedureInput opt(const char* symbol, InputDefault d) { return {symbol, d}; }
inline InputDefault float_default(double x) { return {InputDefault::Kind::Float, x, ""}; }
inline InputDefault none() { return {InputDefault::Kind::None, 0.0, ""}; }
inline InputDefault str(const char* s) { return {InputDefault::Kind::Str, 0.0, s}; }

// ---- The groups ------------------------------------------------------------------
// Each group file defines its compute functions and returns its rows; the
// dispatcher merges them into one table in key order.

std::vector<ProcedureRow> tf_models_rows();
std::vector<ProcedureRow> ss_lqr_rows();
std::vector<ProcedureRow> estimation_rows();
std::vector<ProcedureRow> ss_analysis_rows();
std::vector<ProcedureRow> stability_rows();
std::vector<ProcedureRow> second_order_rows();
std::vector<ProcedureRow> time_response_rows();
std::vector<ProcedureRow> frequency_rows();
std::vector<ProcedureRow> pid_models_rows();
std::vector<ProcedureRow> discretization_rows();

}  // namespace ctrl

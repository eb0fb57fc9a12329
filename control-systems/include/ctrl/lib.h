// The control model's framework: the model's identity and the helpers that
// every procedure uses to refuse inputs and round outputs.
#pragma once

#include <string_view>
#include <vector>

#include "kz/pack.h"
#include "kz/py.h"

namespace ctrl {

inline constexpr const char* kModelId = "control_systems";
inline constexpr const char* kModelDisplayName = "Control Systems";
// The project's version, passed in by the build (control-systems/CMakeLists.txt).
#ifndef KESTRO_MODEL_VERSION
#error "KESTRO_MODEL_VERSION is defined by the build for every user of control_systems"
#endif
inline constexpr const char* kModelVersion = KESTRO_MODEL_VERSION;

// The text of the control model pack compiled into the program.
std::string_view control_pack_text();

// require(condition, message): None when the condition is truthy, else a
// Value error whose message is str(message) — the user's refusal sentence.
kz::PyResult require(const kz::PyValue& condition, const kz::PyValue& message);
// The same for a native condition and message text.
kz::PyResult require(bool condition, std::string_view message);

// round12(x) = float(format(x, ".12g")) + 0.0 for a real number x.
kz::PyResult round12(const kz::PyValue& x);
// round12 of a Float as a double, without the runtime's work charge.
double round12_float(double x);

// ---- Input validators ---------------------------------------------------------
// Each checks one input, refuses with a sentence that begins with its name,
// and returns the input in the form the computation expects.

// x as a Float; refuses bools, non-numbers and non-finite numbers.
kz::PyResult check_finite(const kz::PyValue& x, const kz::PyValue& name);
// A finite x greater than zero, as a Float.
kz::PyResult check_positive(const kz::PyValue& x, const kz::PyValue& name);
// A finite x of zero or more, as a Float.
kz::PyResult check_nonnegative(const kz::PyValue& x, const kz::PyValue& name);
// A new List of Floats from a list or tuple of min_len to max_len numbers.
kz::PyResult check_number_list(const kz::PyValue& x, const kz::PyValue& name, const kz::PyValue& min_len,
                               const kz::PyValue& max_len);
// A new square matrix (List of row Lists of Floats), 1 x 1 to limit x limit.
kz::PyResult check_matrix(const kz::PyValue& m, const kz::PyValue& name, const kz::PyValue& limit);
// M itself when M[i][j] == M[j][i] exactly for every i, j.
kz::PyResult check_symmetric(const kz::PyValue& m, const kz::PyValue& name);
// [A, B?, C?, D?] validated; B, C and D may be None and are then left out.
kz::PyResult check_state_space(const kz::PyValue& a, const kz::PyValue& b, const kz::PyValue& c, const kz::PyValue& d);

// ---- Output normalisation and module constants --------------------------------

// Floats rounded to 12 significant digits throughout lists, tuples (which
// become lists), dicts and complex values (which become real when their
// imaginary part rounds to zero); everything else unchanged.
kz::PyResult clean_output(const kz::PyValue& x);
// The refusal of a result that overflowed the float range or became NaN on
// the way: only huge or tiny inputs get there.
inline constexpr const char* kBeyondFloatRange = "the result is beyond the floating-point range for these inputs";
// The record itself when every number in it, inside lists, tuples, dicts and
// complex values too, is finite; else the refusal kBeyondFloatRange.
kz::PyResult finite_record(const kz::PyValue& record);
// Appends a value to a list under construction.
void push_value(std::vector<kz::PyValue>& sequence, kz::PyValue value);
// The per-thread constants pi and +infinity as Floats.
kz::PyResult get_pi();
kz::PyResult get_inf();

// ---- The check run -------------------------------------------------------------

// The distance of b (the check run's value of an output) from a (the first
// run's): 0.0 for agreeing values, a relative difference for numbers, the
// largest element distance for sequences, +infinity for values that cannot
// be matched.
kz::PyResult result_difference(const kz::PyValue& a, const kz::PyValue& b);

}  // namespace ctrl

// The control model's framework: the model's identity and the helpers that
// every procedure uses to refuse inputs and round outputs.
#pragma once

#include <string_view>

#include "py.h"

namespace ctrl {

inline constexpr const char* kModelId = "control_systems";
inline constexpr const char* kModelDisplayName = "Control Systems";
inline constexpr const char* kModelVersion = "1.5.0";

// The text of the control model pack compiled into the program.
std::string_view control_pack_text();

// require(condition, message): None when the condition is truthy, else a
// Value error whose message is str(message) — the user's refusal sentence.
kz::PyResult require(const kz::PyValue& condition, const kz::PyValue& message);
// The same for a native condition and message text.
kz::PyResult require(bool condition, std::string_view message);

// round12(x) = float(format(x, ".12g")) + 0.0 for a real number x.
kz::PyResult round12(const kz::PyValue& x);

}  // namespace ctrl

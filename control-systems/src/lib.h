// The control model: identity of the model this library provides.
#pragma once

namespace ctrl {

inline constexpr const char* kModelId = "control_systems";
inline constexpr const char* kModelDisplayName = "Control Systems";
inline constexpr const char* kModelVersion = "1.5.0";

}  // namespace ctrl

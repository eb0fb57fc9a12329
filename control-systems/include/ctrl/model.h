// The control model record: the pack loaded from its compiled-in text with the
// procedures' dispatcher and figure builders in its native slots. It sits above
// every other module of the control library, since it is the one place that
// joins the framework, the procedures and the figures.
#pragma once

#include "kz/pack.h"

namespace ctrl {

// Builds the control model once per process; a pack that does not load
// stops the program with "the bundled model data is valid".
void ensure_control_model();
// The shared, read-only control model with both native slots set.
const kz::Model& control_model();

}  // namespace ctrl

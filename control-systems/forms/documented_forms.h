// The documented questions of the control pack ("forms"), made from the
// example questions of its procedures. A question written as
// "<phrase>: sym = value, ..." is classified by its symbols and its run:
// a symbol that is no input of the procedure gives "UNRECOGNIZED_FORMAT", a
// missing required input "NEEDS_INPUT", otherwise the run's outcome; a solved
// question also gets its key, its inputs and one check per number or vector
// input (the question with that value changed). A question whose run ends as
// an internal error (a procedure that does not answer yet) gets no form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kz/json.h"
#include "kz/pack.h"

namespace ctrl {

// The forms of every question of the model's procedures, by procedure key.
kz::json::Value documented_forms(const kz::Model& model);

// The base pack text with its "forms" member replaced by the forms, one
// form a line; nothing when the text has no "forms" array.
std::optional<std::string> with_forms(std::string_view base, const kz::json::Value& forms);

}  // namespace ctrl

// The console controller state computed from a raw snapshot and the bindings,
// and the suppression of inputs held from before.
#pragma once

#include "host/input/controls.h"
#include "host/input/raw_input_state.h"

namespace qv {

// Magnitudes up to 0.2 give 0; above it the range is stretched back to 0..1.
// Non-finite values give 0.
float apply_stick_deadzone(float value);

// Releases suppressed inputs that are up, then builds the pad from the
// fourteen actions (nothing while the window is unfocused).
PadState compute_controller_state(Controls& controls, const RawInputState& snapshot);

// Marks the input of a binding as suppressed; throws "Invalid input binding".
void suppress_binding(Controls& controls, const InputBinding& binding);

// Keys 1..511 (when `keys`), buttons and axes beyond 0.2 (when `controller`)
// that are held in the snapshot become suppressed.
void suppress_held_inputs(Controls& controls, const RawInputState& snapshot, bool keys, bool controller);

// Every key and button held, and every axis outside the dead zone.
void suppress_everything_held(Controls& controls, const RawInputState& snapshot);

}  // namespace qv

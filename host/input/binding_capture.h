// Binding capture and the PC settings menu's controls requests: remapping one
// action on one device by pressing the new input, restoring one device's
// defaults, and resetting the input state. Everything runs on the main thread
// under the input mutex.
#pragma once

#include <optional>
#include <string>

#include "host/input/controls.h"
#include "host/input/raw_input_state.h"

namespace qv {

struct InputState;

struct ControlsRequest {
    int action = 0;  // 0..13, ignored when restoring defaults
    int device = kDeviceKeyboard;
    bool restore_defaults = false;
};

struct BindingCapture {
    int action = 0;
    int device = kDeviceKeyboard;
    bool active = false;     // waiting for an input
    bool ready = false;      // every input of the device was released since the capture began
    bool cancelled = false;  // a cancel waits to be reported
    InputBinding binding;
    bool pending = false;  // `binding` waits to be applied
};

struct ControlsResult {
    bool saved = false;
    bool cancelled = false;
    std::string message;  // "SAVED", "SAVE FAILED", "CANCELLED" or "IN USE: <action>"

    friend bool operator==(const ControlsResult&, const ControlsResult&) = default;
};

// Main-loop requests (each takes the input mutex).
void apply_controls_request(const ControlsRequest& request);
void reset_input_state();
std::optional<ControlsResult> take_controls_save_request();

// The capture's own steps, on a capture record.
void start_binding_capture(BindingCapture& capture, int action, int device, const RawInputState& snapshot);
void update_capture_readiness(BindingCapture& capture, const RawInputState& snapshot);
// Throws "Invalid input binding" for an input outside the binding rule.
void offer_capture_input(BindingCapture& capture, int kind, int code, int direction);

// Steps of the input layer, called with the input mutex held.
void apply_capture_result(InputState& state, const RawInputState& snapshot);
void cancel_capture(InputState& state);  // focus or controller loss

}  // namespace qv

#include "host/input/binding_capture.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/events/event_text.h"
#include "host/input/controller_state.h"
#include "host/input/controls_file.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"

namespace qv {
namespace {

constexpr float kReleasedAxis = 0.2f;

bool device_released(int device, const RawInputState& snapshot) {
    if (device == kDeviceKeyboard) {
        for (uint8_t key : snapshot.keys) {
            if (key != 0) return false;
        }
        return true;
    }
    for (uint8_t button : snapshot.buttons) {
        if (button != 0) return false;
    }
    for (float axis : snapshot.axes) {
        if (std::isfinite(axis) && std::fabs(axis) > kReleasedAxis) return false;
    }
    return true;
}

// Back to idle, with no untaken result.
void stop_capture(InputState& state) {
    state.capture.active = false;
    state.capture.ready = false;
    state.capture.pending = false;
    state.capture.cancelled = false;
    state.result.reset();
}

// Writes the controls; only a successful save installs them. Either way
// nothing held now reaches the game.
void save_and_install_controls(InputState& state, Controls controls, const RawInputState& snapshot) {
    try {
        save_controls(state.controls_path, controls);
        state.controls = std::move(controls);
        state.result = ControlsResult{true, false, "SAVED"};
    } catch (const std::exception& error) {
        write_event_line(format_text("Controls save: %s\n", plain_text(error.what()).c_str()), true);
        state.result = ControlsResult{false, false, "SAVE FAILED"};
    }
    suppress_held_inputs(state.controls, snapshot, true, true);
}

void check_request(const ControlsRequest& request) {
    bool action_ok = request.restore_defaults || (request.action >= 0 && request.action < kLogicalActionCount);
    bool device_ok = request.device == kDeviceKeyboard || request.device == kDeviceController;
    if (!action_ok || !device_ok) throw std::invalid_argument("Invalid controls request");
}

}  // namespace

void start_binding_capture(BindingCapture& capture, int action, int device, const RawInputState& snapshot) {
    capture.action = action;
    capture.device = device;
    capture.active = true;
    capture.cancelled = false;
    capture.pending = false;
    capture.ready = device_released(device, snapshot);
}

void update_capture_readiness(BindingCapture& capture, const RawInputState& snapshot) {
    if (capture.active && !capture.ready) capture.ready = device_released(capture.device, snapshot);
}

void offer_capture_input(BindingCapture& capture, int kind, int code, int direction) {
    if (!capture.active) return;
    bool escape = kind == kInputKey && code == SDL_SCANCODE_ESCAPE;
    bool back = capture.device == kDeviceController && kind == kInputButton && code == SDL_CONTROLLER_BUTTON_BACK;
    if (escape || back) {
        capture.cancelled = true;
        capture.active = false;
        capture.ready = false;
        capture.pending = false;
        return;
    }
    if (!capture.ready) return;
    InputBinding binding{kind, code, direction};
    if (binding_device(binding) != capture.device) return;
    validate_binding(binding);
    capture.binding = binding;
    capture.pending = true;
    capture.active = false;
    capture.ready = false;
}

void apply_capture_result(InputState& state, const RawInputState& snapshot) {
    BindingCapture& capture = state.capture;
    bool pending = capture.pending;
    capture.pending = false;
    if (pending) {
        const InputBinding binding = capture.binding;
        bool in_use = false;
        for (int action = 0; action < kLogicalActionCount && !in_use; ++action) {
            if (action == capture.action || !action_has_binding(state.controls, action, binding)) continue;
            state.result = ControlsResult{false, false, "IN USE: " + std::string(action_display_label(action))};
            suppress_held_inputs(state.controls, snapshot, true, true);
            suppress_binding(state.controls, binding);
            in_use = true;
        }
        if (!in_use) {
            Controls updated = state.controls;
            replace_device_bindings(updated, capture.action, capture.device, {binding});
            save_and_install_controls(state, std::move(updated), snapshot);
            suppress_binding(state.controls, binding);
        }
    }
    if (capture.cancelled) {
        capture.cancelled = false;
        state.result = ControlsResult{false, true, "CANCELLED"};
        suppress_everything_held(state.controls, snapshot);
    }
}

void cancel_capture(InputState& state) {
    state.capture.active = false;
    state.capture.ready = false;
    state.capture.pending = false;
    state.result = ControlsResult{false, true, "CANCELLED"};
}

void apply_controls_request(const ControlsRequest& request) {
    check_request(request);
    std::lock_guard lock(input_mutex());
    InputState& state = input_state();
    stop_capture(state);
    state.pad = {};
    RawInputState snapshot = snapshot_raw_input(state.controller);
    if (!request.restore_defaults) {
        start_binding_capture(state.capture, request.action, request.device, snapshot);
        return;
    }
    const Controls defaults = make_default_controls();
    Controls updated = state.controls;
    for (int action = 0; action < kLogicalActionCount; ++action) {
        replace_device_bindings(updated, action, request.device, device_bindings(defaults, action, request.device));
    }
    save_and_install_controls(state, std::move(updated), snapshot);
}

void reset_input_state() {
    std::lock_guard lock(input_mutex());
    InputState& state = input_state();
    stop_capture(state);
    suppress_held_inputs(state.controls, snapshot_raw_input(state.controller), true, true);
    state.pad = {};
}

std::optional<ControlsResult> take_controls_save_request() {
    std::lock_guard lock(input_mutex());
    std::optional<ControlsResult> result = std::move(input_state().result);
    input_state().result.reset();
    return result;
}

}  // namespace qv

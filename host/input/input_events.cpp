// The input side of every polled SDL event.
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "host/input/binding_capture.h"
#include "host/input/controller_state.h"
#include "host/input/input_menu_hooks.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"

namespace qv {
namespace {

constexpr int kActivatingAxisMotion = 6500;  // an axis moved this far selects the controller
constexpr int kCaptureAxisMotion = 21300;    // an axis moved this far is offered to a capture

bool from_open_controller(const InputState& state, SDL_JoystickID which) {
    return state.controller != nullptr && which == open_controller_instance(state);
}

bool is_controller_input_event(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERAXISMOTION || event.type == SDL_CONTROLLERBUTTONDOWN ||
           event.type == SDL_CONTROLLERBUTTONUP;
}

SDL_JoystickID controller_event_source(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERAXISMOTION ? event.caxis.which : event.cbutton.which;
}

void follow_focus(InputState& state, const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        for (size_t i = 0; i < state.keys_held_at_focus_loss.size(); ++i) {
            state.keys_held_at_focus_loss[i] |= state.previous.keys[i];
        }
        state.controls.window_focused = false;
        suppress_everything_held(state.controls, state.previous);
        state.pad = {};
        state.focused = false;
        if (state.capture.active) cancel_capture(state);
    } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        state.focused = true;
        RawInputState snapshot = snapshot_raw_input(state.controller);
        state.controls.window_focused = true;
        suppress_everything_held(state.controls, snapshot);
    }
}

void follow_active_device(InputState& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.repeat == 0) state.controls.active_device = kDeviceKeyboard;
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
            state.controls.active_device = kDeviceKeyboard;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (from_open_controller(state, event.cbutton.which)) state.controls.active_device = kDeviceController;
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (from_open_controller(state, event.caxis.which) && std::abs(event.caxis.value) > kActivatingAxisMotion) {
                state.controls.active_device = kDeviceController;
            }
            break;
        default:
            break;
    }
}

void suppress_consumed_input(InputState& state, const SDL_Event& event) {
    RawInputState& mask = state.controls.suppressed;
    if (event.type == SDL_KEYDOWN) {
        int scancode = event.key.keysym.scancode;
        if (scancode > 0 && scancode < kScancodeLimit) mask.keys[static_cast<size_t>(scancode)] = 1;
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        if (event.cbutton.button < kButtonCount) mask.buttons[event.cbutton.button] = 1;
    } else if (event.type == SDL_CONTROLLERAXISMOTION) {
        if (event.caxis.axis < kAxisCount) mask.axes[event.caxis.axis] = 1.0f;
    }
}

void feed_capture(InputState& state, const SDL_Event& event) {
    try {
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            offer_capture_input(state.capture, kInputKey, event.key.keysym.scancode, 1);
        } else if (event.type == SDL_CONTROLLERBUTTONDOWN && from_open_controller(state, event.cbutton.which)) {
            offer_capture_input(state.capture, kInputButton, event.cbutton.button, 1);
        } else if (event.type == SDL_CONTROLLERAXISMOTION && from_open_controller(state, event.caxis.which) &&
                   std::abs(event.caxis.value) > kCaptureAxisMotion) {
            offer_capture_input(state.capture, kInputAxis, event.caxis.axis, event.caxis.value > 0 ? 1 : -1);
        }
    } catch (const std::invalid_argument&) {
        // Not a bindable input; the capture keeps waiting.
    }
}

}  // namespace

bool handle_input_event(const SDL_Event& event) {
    std::lock_guard lock(input_mutex());
    InputState& state = input_state();

    follow_focus(state, event);
    if (event.type == SDL_KEYUP && event.key.keysym.scancode < kScancodeLimit) {
        state.keys_held_at_focus_loss[static_cast<size_t>(event.key.keysym.scancode)] = 0;
    }
    if (state.focused) follow_active_device(state, event);
    report_active_device(state);

    bool relevant = !is_controller_input_event(event) || from_open_controller(state, controller_event_source(event));

    // Alt+Enter toggles fullscreen and is seen by nothing else.
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_RETURN &&
        (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT)) != 0) {
        RawInputState& mask = state.controls.suppressed;
        mask.keys[SDL_SCANCODE_RETURN] = 1;
        mask.keys[SDL_SCANCODE_LALT] = 1;
        mask.keys[SDL_SCANCODE_RALT] = 1;
        state.pad = {};
        return event.key.repeat == 0;
    }

    if (!relevant) return false;
    if (!state.focused && event.type != SDL_WINDOWEVENT && event.type != SDL_CONTROLLERDEVICEREMOVED) return false;

    if (menus_handle_event(event, state.controls)) {
        suppress_consumed_input(state, event);
        state.pad = {};
        return false;
    }

    if (state.focused && state.capture.active) feed_capture(state, event);
    return false;
}

}  // namespace qv

#include "host/input/input_state.h"

#include "core/events/event_text.h"
#include "host/input/controller_family.h"
#include "host/input/controller_state.h"
#include "host/input/input_system.h"

namespace qv {

std::mutex& input_mutex() {
    static std::mutex mutex;
    return mutex;
}

InputState& input_state() {
    static InputState state;
    return state;
}

SDL_JoystickID open_controller_instance(const InputState& state) {
    if (state.controller == nullptr) return -1;
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(state.controller));
}

void refresh_controller(InputState& state) {
    if (state.controller != nullptr) {
        if (SDL_GameControllerGetAttached(state.controller) == SDL_TRUE) return;
        if (state.capture.active && state.capture.device == kDeviceController) cancel_capture(state);
        suppress_everything_held(state.controls, state.previous);
        state.controls.controller_attached = false;
        state.controls.active_device = kDeviceKeyboard;
        SDL_GameControllerClose(state.controller);
        state.controller = nullptr;
        state.pad = {};
    }

    int count = SDL_NumJoysticks();
    for (int index = 0; index < count && state.controller == nullptr; ++index) {
        if (SDL_IsGameController(index) == SDL_TRUE) state.controller = SDL_GameControllerOpen(index);
    }
    if (state.controller == nullptr) return;

    const char* name = SDL_GameControllerName(state.controller);
    DetectedFamily detected =
        detect_controller_family(SDL_GameControllerGetType(state.controller), name != nullptr ? name : "");
    state.controls.detected_family = detected.family;
    state.controls.controller_subtype = detected.subtype;
    state.controls.controller_attached = true;
    suppress_held_inputs(state.controls, snapshot_raw_input(state.controller), false, true);
}

void report_active_device(InputState& state) {
    std::string name = active_family_name(state.controls);
    if (name == state.reported_family) return;
    write_event_line(format_text("{\"event\":\"active_device\",\"family\":\"%s\"}\n", name.c_str()));
    state.reported_family = name;
}

}  // namespace qv

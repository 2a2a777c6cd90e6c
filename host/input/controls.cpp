#include "host/input/controls.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

InputBinding key(SDL_Scancode scancode) { return {kInputKey, scancode, 1}; }
InputBinding button(SDL_GameControllerButton code) { return {kInputButton, code, 1}; }
InputBinding axis(SDL_GameControllerAxis code, int direction) { return {kInputAxis, code, direction}; }

}  // namespace

Controls make_default_controls() {
    Controls controls;
    auto& b = controls.bindings;
    b[kActionConfirm] = {key(SDL_SCANCODE_Z), button(SDL_CONTROLLER_BUTTON_A),
                         axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1)};
    b[kActionBack] = {key(SDL_SCANCODE_X), button(SDL_CONTROLLER_BUTTON_B)};
    b[kActionStart] = {key(SDL_SCANCODE_RETURN), button(SDL_CONTROLLER_BUTTON_START)};
    b[kActionTrigger] = {key(SDL_SCANCODE_LSHIFT), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1),
                         button(SDL_CONTROLLER_BUTTON_Y)};
    b[kActionCameraLeft] = {key(SDL_SCANCODE_J), axis(SDL_CONTROLLER_AXIS_RIGHTX, -1)};
    b[kActionCameraDown] = {key(SDL_SCANCODE_K), axis(SDL_CONTROLLER_AXIS_RIGHTY, 1)};
    b[kActionCameraUp] = {key(SDL_SCANCODE_I), axis(SDL_CONTROLLER_AXIS_RIGHTY, -1)};
    b[kActionCameraRight] = {key(SDL_SCANCODE_L), axis(SDL_CONTROLLER_AXIS_RIGHTX, 1)};
    b[kActionL] = {key(SDL_SCANCODE_Q), button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)};
    b[kActionR] = {key(SDL_SCANCODE_E), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
    b[kActionMoveLeft] = {key(SDL_SCANCODE_LEFT), axis(SDL_CONTROLLER_AXIS_LEFTX, -1),
                          button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)};
    b[kActionMoveRight] = {key(SDL_SCANCODE_RIGHT), axis(SDL_CONTROLLER_AXIS_LEFTX, 1),
                           button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)};
    b[kActionMoveUp] = {key(SDL_SCANCODE_UP), axis(SDL_CONTROLLER_AXIS_LEFTY, -1),
                        button(SDL_CONTROLLER_BUTTON_DPAD_UP)};
    b[kActionMoveDown] = {key(SDL_SCANCODE_DOWN), axis(SDL_CONTROLLER_AXIS_LEFTY, 1),
                          button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)};
    return controls;
}

void replace_device_bindings(Controls& controls, int action, int device, const std::vector<InputBinding>& list) {
    if (action < 0 || action >= kLogicalActionCount) throw std::out_of_range("Logical action out of range");
    if (list.size() > kMaxBindingsPerDevice) throw std::invalid_argument("Too many input bindings");
    for (const InputBinding& binding : list) {
        validate_binding(binding);
        if (binding_device(binding) != device) throw std::invalid_argument("Binding does not match input device");
    }
    std::vector<InputBinding> result;
    for (const InputBinding& binding : controls.bindings[static_cast<size_t>(action)]) {
        if (binding_device(binding) != device) result.push_back(binding);
    }
    result.insert(result.end(), list.begin(), list.end());
    controls.bindings[static_cast<size_t>(action)] = std::move(result);
}

std::vector<InputBinding> device_bindings(const Controls& controls, int action, int device) {
    std::vector<InputBinding> result;
    for (const InputBinding& binding : controls.bindings.at(static_cast<size_t>(action))) {
        if (binding_device(binding) == device) result.push_back(binding);
    }
    return result;
}

bool action_has_binding(const Controls& controls, int action, const InputBinding& input) {
    const std::vector<InputBinding>& bindings = controls.bindings.at(static_cast<size_t>(action));
    return std::find(bindings.begin(), bindings.end(), input) != bindings.end();
}

}  // namespace qv

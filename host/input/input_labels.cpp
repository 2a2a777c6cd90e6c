#include "host/input/input_labels.h"

#include <SDL2/SDL.h>

#include <array>
#include <cctype>
#include <stdexcept>

#include "host/input/controller_family.h"

namespace qv {
namespace {

std::string upper(const char* text) {
    std::string result = text != nullptr ? text : "";
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

BindingLabel face_label(int family, int face) {
    static constexpr std::array<const char*, 4> kXbox = {"A", "B", "X", "Y"};
    static constexpr std::array<const char*, 4> kSwitch = {"B", "A", "Y", "X"};
    static constexpr std::array<const char*, 4> kPlayStation = {"CROSS", "CIRCLE", "SQUARE", "TRIANGLE"};
    static constexpr std::array<const char*, 4> kGeneric = {"SOUTH", "EAST", "WEST", "NORTH"};
    size_t index = static_cast<size_t>(face);
    switch (family) {
        case kFamilyXbox:
            return {kXbox[index], kGlyphFaceSouth + face, true};
        case kFamilySwitch:
            return {kSwitch[index], kGlyphFaceSouth + face, true};
        case kFamilyPlayStation:
            return {kPlayStation[index], kGlyphPlayStationSouth + face, true};
        default:
            return {kGeneric[index], kGlyphFaceSouth + face, true};
    }
}

std::string back_text(int family, int subtype) {
    if (subtype == SDL_CONTROLLER_TYPE_PS3) return "SELECT";
    if (subtype == SDL_CONTROLLER_TYPE_XBOX360) return "BACK";
    if (subtype == SDL_CONTROLLER_TYPE_PS5) return "CREATE";
    switch (family) {
        case kFamilySwitch:
            return "-";
        case kFamilyPlayStation:
            return "SHARE";
        case kFamilyXbox:
            return "VIEW";
        default:
            return "BACK";
    }
}

std::string guide_text(int family) {
    switch (family) {
        case kFamilySwitch:
            return "HOME";
        case kFamilyPlayStation:
            return "PS";
        case kFamilyXbox:
            return "XBOX";
        default:
            return "GUIDE";
    }
}

std::string start_text(int family, int subtype) {
    if (subtype == SDL_CONTROLLER_TYPE_XBOX360 || subtype == SDL_CONTROLLER_TYPE_PS3) return "START";
    switch (family) {
        case kFamilySwitch:
            return "PLUS";
        case kFamilyPlayStation:
            return "OPTIONS";
        default:
            return "MENU";
    }
}

BindingLabel button_label(int family, int subtype, int code) {
    switch (code) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
            return face_label(family, code);
        case SDL_CONTROLLER_BUTTON_BACK:
            return {back_text(family, subtype), kGlyphSystem, true};
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return {guide_text(family), kGlyphSystem, true};
        case SDL_CONTROLLER_BUTTON_START:
            return {start_text(family, subtype), kGlyphSystem, true};
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return {family == kFamilyPlayStation ? "L3" : "LS CLICK", kGlyphStickClick, true};
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return {family == kFamilyPlayStation ? "R3" : "RS CLICK", kGlyphStickClick, true};
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return {family == kFamilySwitch ? "L" : family == kFamilyPlayStation ? "L1" : "LB", kGlyphShoulder, true};
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return {family == kFamilySwitch ? "R" : family == kFamilyPlayStation ? "R1" : "RB", kGlyphShoulder, true};
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return {"DPAD UP", kGlyphDpad, true};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return {"DPAD DOWN", kGlyphDpad, true};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return {"DPAD LEFT", kGlyphDpad, true};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return {"DPAD RIGHT", kGlyphDpad, true};
        default: {
            const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
            std::string text = upper(name);
            return {text.empty() ? "BUTTON" : text, kGlyphOther, true};
        }
    }
}

BindingLabel axis_label(int family, const InputBinding& binding) {
    switch (binding.code) {
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return {family == kFamilyPlayStation ? "L2" : family == kFamilySwitch ? "ZL" : "LT", kGlyphTrigger, true};
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return {family == kFamilyPlayStation ? "R2" : family == kFamilySwitch ? "ZR" : "RT", kGlyphTrigger, true};
        default:
            break;
    }
    bool left_stick = binding.code == SDL_CONTROLLER_AXIS_LEFTX || binding.code == SDL_CONTROLLER_AXIS_LEFTY;
    bool x_axis = binding.code == SDL_CONTROLLER_AXIS_LEFTX || binding.code == SDL_CONTROLLER_AXIS_RIGHTX;
    std::string text = left_stick ? "LS " : "RS ";
    if (x_axis) {
        text += binding.direction > 0 ? "RIGHT" : "LEFT";
    } else {
        text += binding.direction > 0 ? "DOWN" : "UP";
    }
    return {text, kGlyphStickDirection, true};
}

}  // namespace

std::string key_label(int scancode) {
    if (scancode == SDL_SCANCODE_RETURN) return "ENTER";
    if (scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT) return "SHIFT";
    std::string name = upper(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)));
    if (name.empty()) return "KEY " + std::to_string(scancode);
    return name;
}

BindingLabel binding_label(const Controls& controls, const InputBinding& binding) {
    validate_binding(binding);
    int family = effective_family(controls);
    int subtype = effective_subtype(controls);
    switch (binding.kind) {
        case kInputKey:
            return {key_label(binding.code), kGlyphKey, false};
        case kInputButton:
            return button_label(family, subtype, binding.code);
        default:
            return axis_label(family, binding);
    }
}

BindingLabel action_label(const Controls& controls, int action) {
    if (action < 0 || action >= kLogicalActionCount) throw std::out_of_range("Logical action out of range");
    for (const InputBinding& binding : controls.bindings[static_cast<size_t>(action)]) {
        if (binding_device(binding) == controls.active_device) return binding_label(controls, binding);
    }
    return {"UNBOUND", kGlyphOther, controls.active_device == kDeviceController};
}

}  // namespace qv

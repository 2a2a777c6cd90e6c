#include "host/input/controller_family.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <initializer_list>
#include <stdexcept>

namespace qv {
namespace {

std::string reduced_name(std::string_view name) {
    std::string reduced;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalnum(byte)) reduced += static_cast<char>(std::tolower(byte));
    }
    return reduced;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

DetectedFamily detect_controller_family(int sdl_type, std::string_view name) {
    switch (sdl_type) {
        case SDL_CONTROLLER_TYPE_XBOX360:
        case SDL_CONTROLLER_TYPE_XBOXONE:
            return {kFamilyXbox, sdl_type};
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5:
            return {kFamilyPlayStation, sdl_type};
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
            return {kFamilySwitch, sdl_type};
        case SDL_CONTROLLER_TYPE_AMAZON_LUNA:
        case SDL_CONTROLLER_TYPE_GOOGLE_STADIA:
        case SDL_CONTROLLER_TYPE_NVIDIA_SHIELD:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
            return {kFamilyGeneric, sdl_type};
        default:
            break;
    }

    std::string text = reduced_name(name);
    if (contains_any(text, {"joycon"}) && !contains_any(text, {"pair", "joyconlr"})) return {kFamilyGeneric, 0};
    if (contains_any(text, {"dualsense", "ps5", "playstation5", "playstationr5"})) {
        return {kFamilyPlayStation, SDL_CONTROLLER_TYPE_PS5};
    }
    if (contains_any(text, {"dualshock3", "ps3", "playstation3", "playstationr3"})) {
        return {kFamilyPlayStation, SDL_CONTROLLER_TYPE_PS3};
    }
    if (contains_any(text, {"dualshock4", "ps4", "playstation4", "playstationr4"})) {
        return {kFamilyPlayStation, SDL_CONTROLLER_TYPE_PS4};
    }
    if (contains_any(text, {"xbox360"})) return {kFamilyXbox, SDL_CONTROLLER_TYPE_XBOX360};
    if (contains_any(text, {"xboxone", "xboxseries"})) return {kFamilyXbox, SDL_CONTROLLER_TYPE_XBOXONE};
    if (contains_any(text, {"playstation", "dualshock"})) return {kFamilyPlayStation, 0};
    if (contains_any(text, {"xbox"})) return {kFamilyXbox, 0};
    if (contains_any(text, {"switch", "nintendo"})) return {kFamilySwitch, 0};
    return {kFamilyGeneric, 0};
}

int parse_controller_family(std::string_view text) {
    if (text == "auto") return kFamilyAuto;
    if (text == "xbox") return kFamilyXbox;
    if (text == "playstation") return kFamilyPlayStation;
    if (text == "switch") return kFamilySwitch;
    throw std::invalid_argument("Invalid controller family");
}

int effective_family(const Controls& controls) {
    return controls.family_override != kFamilyAuto ? controls.family_override : controls.detected_family;
}

int effective_subtype(const Controls& controls) {
    bool own_family = controls.family_override == kFamilyAuto || controls.family_override == controls.detected_family;
    return own_family ? controls.controller_subtype : 0;
}

std::string active_family_name(const Controls& controls) {
    if (controls.active_device == kDeviceKeyboard) return "keyboard";
    switch (effective_family(controls)) {
        case kFamilyXbox:
            return "xbox";
        case kFamilyPlayStation:
            return "playstation";
        case kFamilySwitch:
            return "switch";
        default:
            return "unknown";
    }
}

}  // namespace qv

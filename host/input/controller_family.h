// Which family a controller belongs to (it decides the labels and glyphs the
// player sees), the family the settings force, and the active device's name.
#pragma once

#include <string>
#include <string_view>

#include "host/input/controls.h"

namespace qv {

struct DetectedFamily {
    int family = kFamilyGeneric;
    int subtype = 0;  // SDL controller type, or 0 when none applies

    friend bool operator==(const DetectedFamily&, const DetectedFamily&) = default;
};

// By SDL's controller type first, else by the letters and digits of the name.
DetectedFamily detect_controller_family(int sdl_type, std::string_view name);

// "auto" 0, "xbox" 2, "playstation" 3, "switch" 4; otherwise throws
// std::invalid_argument("Invalid controller family").
int parse_controller_family(std::string_view text);

// The override when set, else the detected family.
int effective_family(const Controls& controls);

// The subtype of the open controller while the family in effect is its own, else 0.
int effective_subtype(const Controls& controls);

// "keyboard", "xbox", "playstation", "switch" or "unknown" (a generic controller).
std::string active_family_name(const Controls& controls);

}  // namespace qv

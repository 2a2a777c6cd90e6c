// Display labels of keys, bindings and logical actions, named the way the
// player's own device names them.
#pragma once

#include <string>

#include "host/input/controls.h"

namespace qv {

enum GlyphClass : int {
    kGlyphKey = 0,
    kGlyphFaceSouth = 1,         // 1..4 south, east, west, north
    kGlyphPlayStationSouth = 5,  // 5..8 the same on a PlayStation pad
    kGlyphShoulder = 9,
    kGlyphTrigger = 10,
    kGlyphStickDirection = 11,
    kGlyphStickClick = 12,
    kGlyphDpad = 13,
    kGlyphSystem = 14,
    kGlyphOther = 15,  // any other button, and "UNBOUND"
};

struct BindingLabel {
    std::string text;
    int glyph_class = kGlyphOther;
    bool is_controller = false;

    friend bool operator==(const BindingLabel&, const BindingLabel&) = default;
};

// "ENTER", "SHIFT", SDL's name in upper case, or "KEY <scancode>".
std::string key_label(int scancode);

// Validates the binding first ("Invalid input binding").
BindingLabel binding_label(const Controls& controls, const InputBinding& binding);

// The label of the action's first binding of the active device, or "UNBOUND".
BindingLabel action_label(const Controls& controls, int action);

}  // namespace qv

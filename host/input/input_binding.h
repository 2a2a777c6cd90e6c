// One input bound to a logical action: a key, a controller button or one half
// of a controller axis.
#pragma once

namespace qv {

enum InputKind : int { kInputKey = 0, kInputButton = 1, kInputAxis = 2 };

enum InputDevice : int { kDeviceKeyboard = 0, kDeviceController = 1 };

inline constexpr int kScancodeLimit = 512;  // keys 1..511
inline constexpr int kButtonCount = 21;     // SDL game-controller buttons 0..20
inline constexpr int kAxisCount = 6;        // SDL game-controller axes 0..5

struct InputBinding {
    int kind = kInputKey;
    int code = 0;
    int direction = 1;  // the half of an axis that drives the action; +1 for keys and buttons

    friend bool operator==(const InputBinding&, const InputBinding&) = default;
};

// Throws std::invalid_argument("Invalid input binding") unless the code is in
// range for its kind and the direction is +1 (or -1 for an axis).
void validate_binding(const InputBinding& binding);

// The device a binding belongs to: keys to the keyboard, the rest to the controller.
inline int binding_device(const InputBinding& binding) {
    return binding.kind == kInputKey ? kDeviceKeyboard : kDeviceController;
}

}  // namespace qv

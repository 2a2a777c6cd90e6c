// The controls record every input part shares: the bindings of the fourteen
// logical actions plus the runtime input fields that travel with them.
#pragma once

#include <array>
#include <vector>

#include "host/input/input_binding.h"
#include "host/input/logical_action.h"
#include "host/input/raw_input_state.h"

namespace qv {

inline constexpr int kMaxBindingsPerDevice = 4;

enum ControllerFamily : int {
    kFamilyAuto = 0,  // only as an override
    kFamilyGeneric = 1,
    kFamilyXbox = 2,
    kFamilyPlayStation = 3,
    kFamilySwitch = 4,
};

struct Controls {
    // Per action, at most four keyboard and four controller bindings; the first
    // binding of the active device names the action on screen.
    std::array<std::vector<InputBinding>, kLogicalActionCount> bindings;

    // Inputs held from before, ignored until released (never stored in a file):
    // a key or button byte of 1, or an axis of 1.0.
    RawInputState suppressed;

    bool window_focused = true;
    bool controller_attached = true;
    int active_device = kDeviceKeyboard;
    int detected_family = kFamilyGeneric;
    int family_override = kFamilyAuto;
    int controller_subtype = 0;  // SDL controller type of the open controller
};

// The built-in bindings with every runtime field at its default.
Controls make_default_controls();

// Replaces the bindings of one device for one action; the other device's
// bindings stay first, in their order. Throws std::invalid_argument with
// "Too many input bindings", "Invalid input binding" or "Binding does not
// match input device", changing nothing.
void replace_device_bindings(Controls& controls, int action, int device, const std::vector<InputBinding>& list);

// The bindings of one device for one action, in list order.
std::vector<InputBinding> device_bindings(const Controls& controls, int action, int device);

// Whether one of the action's bindings, of either device, is this input (same
// kind, code and direction).
bool action_has_binding(const Controls& controls, int action, const InputBinding& input);

}  // namespace qv

#include "host/input/controller_state.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr float kDeadzone = 0.2f;
constexpr float kButtonThreshold = 0.25f;

float binding_value(const Controls& controls, const RawInputState& snapshot, const InputBinding& binding) {
    const RawInputState& mask = controls.suppressed;
    switch (binding.kind) {
        case kInputKey: {
            if (binding.code < 0 || binding.code >= kScancodeLimit) return 0.0f;
            size_t i = static_cast<size_t>(binding.code);
            return mask.keys[i] != 0 ? 0.0f : static_cast<float>(snapshot.keys[i]);
        }
        case kInputButton: {
            if (!controls.controller_attached || binding.code < 0 || binding.code >= kButtonCount) return 0.0f;
            size_t i = static_cast<size_t>(binding.code);
            return mask.buttons[i] != 0 ? 0.0f : static_cast<float>(snapshot.buttons[i]);
        }
        case kInputAxis: {
            if (!controls.controller_attached || binding.code < 0 || binding.code >= kAxisCount) return 0.0f;
            size_t i = static_cast<size_t>(binding.code);
            if (mask.axes[i] != 0.0f) return 0.0f;
            return std::max(0.0f, apply_stick_deadzone(snapshot.axes[i]) * static_cast<float>(binding.direction));
        }
        default:
            return 0.0f;
    }
}

}  // namespace

float apply_stick_deadzone(float value) {
    if (!std::isfinite(value)) return 0.0f;
    value = std::clamp(value, -1.0f, 1.0f);
    float magnitude = std::fabs(value);
    if (magnitude <= kDeadzone) return 0.0f;
    return std::copysign((magnitude - kDeadzone) / (1.0f - kDeadzone), value);
}

PadState compute_controller_state(Controls& controls, const RawInputState& snapshot) {
    RawInputState& mask = controls.suppressed;
    for (size_t i = 0; i < mask.keys.size(); ++i) {
        if (snapshot.keys[i] == 0) mask.keys[i] = 0;
    }
    for (size_t i = 0; i < mask.buttons.size(); ++i) {
        if (snapshot.buttons[i] == 0) mask.buttons[i] = 0;
    }
    for (size_t i = 0; i < mask.axes.size(); ++i) {
        if (apply_stick_deadzone(snapshot.axes[i]) == 0.0f) mask.axes[i] = 0.0f;
    }

    if (!controls.window_focused) {
        suppress_everything_held(controls, snapshot);
        return {};
    }

    std::array<float, kLogicalActionCount> values{};
    for (int action = 0; action < kLogicalActionCount; ++action) {
        float value = 0.0f;
        for (const InputBinding& binding : controls.bindings[static_cast<size_t>(action)]) {
            value = std::max(value, binding_value(controls, snapshot, binding));
        }
        values[static_cast<size_t>(action)] = value;
    }

    PadState pad;
    for (int action = 0; action < kLogicalActionCount; ++action) {
        if (values[static_cast<size_t>(action)] > kButtonThreshold) pad.buttons |= action_console_bit(action);
    }
    pad.stick_x = values[kActionMoveRight] - values[kActionMoveLeft];
    pad.stick_y = values[kActionMoveUp] - values[kActionMoveDown];
    return pad;
}

void suppress_binding(Controls& controls, const InputBinding& binding) {
    validate_binding(binding);
    size_t i = static_cast<size_t>(binding.code);
    switch (binding.kind) {
        case kInputKey:
            controls.suppressed.keys[i] = 1;
            break;
        case kInputButton:
            controls.suppressed.buttons[i] = 1;
            break;
        default:
            controls.suppressed.axes[i] = 1.0f;
            break;
    }
}

void suppress_held_inputs(Controls& controls, const RawInputState& snapshot, bool keys, bool controller) {
    RawInputState& mask = controls.suppressed;
    if (keys) {
        for (size_t i = 1; i < mask.keys.size(); ++i) {
            if (snapshot.keys[i] != 0) mask.keys[i] = 1;
        }
    }
    if (controller) {
        for (size_t i = 0; i < mask.buttons.size(); ++i) {
            if (snapshot.buttons[i] != 0) mask.buttons[i] = 1;
        }
        for (size_t i = 0; i < mask.axes.size(); ++i) {
            if (std::fabs(snapshot.axes[i]) > kDeadzone) mask.axes[i] = 1.0f;
        }
    }
}

void suppress_everything_held(Controls& controls, const RawInputState& snapshot) {
    RawInputState& mask = controls.suppressed;
    for (size_t i = 0; i < mask.keys.size(); ++i) mask.keys[i] |= snapshot.keys[i];
    for (size_t i = 0; i < mask.buttons.size(); ++i) mask.buttons[i] |= snapshot.buttons[i];
    for (size_t i = 0; i < mask.axes.size(); ++i) {
        if (apply_stick_deadzone(snapshot.axes[i]) != 0.0f) mask.axes[i] = 1.0f;
    }
}

}  // namespace qv

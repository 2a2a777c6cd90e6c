// A snapshot of the raw devices and the console controller state made from it.
#pragma once

#include <array>
#include <cstdint>

#include "host/input/input_binding.h"

namespace qv {

struct RawInputState {
    std::array<uint8_t, kScancodeLimit> keys{};   // by SDL scancode, 1 while down
    std::array<uint8_t, kButtonCount> buttons{};  // by SDL game-controller button, 1 while down
    std::array<float, kAxisCount> axes{};         // raw value * 2^-15; SDL's Y axes point down
};

struct PadState {
    uint16_t buttons = 0;  // console button word
    float stick_x = 0.0f;  // -1..+1, right positive
    float stick_y = 0.0f;  // -1..+1, up positive

    friend bool operator==(const PadState&, const PadState&) = default;
};

}  // namespace qv

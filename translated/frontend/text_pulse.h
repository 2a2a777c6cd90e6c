// The colour pulse of a front-end screen's texts: a value that bounces
// between 0 and 255, moving by `speed` times its step each frame; past an end
// it comes back by twice the speed and the step changes sign.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"

// Moves the pulse one frame on and returns it.
inline uint32_t step_text_pulse(uint8_t* rdram, qv::GuestVar<int16_t> pulse, qv::GuestVar<int8_t> step, int32_t speed) {
    int32_t value = pulse.get(rdram) + speed * step.get(rdram);
    if (value > 255) {
        value -= 2 * speed;
        step.set(rdram, static_cast<int8_t>(-step.get(rdram)));
    }
    if (value < 0) {
        value += 2 * speed;
        step.set(rdram, static_cast<int8_t>(-step.get(rdram)));
    }
    pulse.set(rdram, static_cast<int16_t>(value));
    return static_cast<uint32_t>(value);
}

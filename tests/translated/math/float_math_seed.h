// Constants of the float sine and cosine, seeded where the code segment keeps them.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/guest/guest_memory.h"

namespace qv::test {

inline constexpr float kHugeResult = 0.5f;
inline constexpr float kNanResult = 0.25f;

inline void seed_trig_constants(uint8_t* rdram) {
    const double pi_high = 3.1415926218032837;
    const double pi_low = 3.141592653589793 - pi_high;
    for (uint32_t set : {0x8030DA28u, 0x8030DA78u}) {
        write_f64(rdram, set, -1.0 / 6.0);
        write_f64(rdram, set + 8, 1.0 / 120.0);
        write_f64(rdram, set + 16, -1.0 / 5040.0);
        write_f64(rdram, set + 24, 1.0 / 362880.0);
        write_f64(rdram, set + 32, 1.0 / 3.141592653589793);
        write_f64(rdram, set + 40, pi_high);
        write_f64(rdram, set + 48, pi_low);
        write_f32(rdram, set + 56, kHugeResult);
    }
    write_f32(rdram, 0x8030DE10, kNanResult);
}

}  // namespace qv::test

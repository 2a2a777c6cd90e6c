// Seconds and ticks of a sequence at a tempo (microseconds per quarter note),
// as both sequence readers convert them with the constants of the game image
// that they are given (the number of microseconds per second there).
#pragma once

#include <cstdint>

#include "core/guest/guest_numerics.h"

namespace qv::al {

// seconds × c1 × division / tempo in double precision, truncated to an unsigned count.
inline uint32_t seconds_to_ticks(float seconds, double c1, double division, uint32_t tempo) {
    return trunc_uw(static_cast<double>(seconds) * c1 * division / static_cast<double>(tempo));
}

// (ticks × tempo in single precision) / (division × c2) in double precision, rounded to single.
inline float ticks_to_seconds(int32_t ticks, double c2, double division, uint32_t tempo) {
    const float product = static_cast<float>(ticks) * static_cast<float>(tempo);
    return static_cast<float>(static_cast<double>(product) / (division * c2));
}

}  // namespace qv::al

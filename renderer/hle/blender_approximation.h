// Whether the blender can be drawn the simple way, and which approximation
// stands in for it when not.
#pragma once

#include <cstdint>

namespace Kiln {

struct BlenderApproximation {
    bool simpleEmulation = true;
    uint32_t approximation = 0;  // 0 none, 1 or 2; always 0 with simple emulation
};

// From other mode L and the cycle type (0 one-cycle, 1 two-cycle, 2 copy, 3 fill).
BlenderApproximation blenderApproximation(uint32_t otherModeL, uint32_t cycleType);

}  // namespace Kiln

// The renderer's model of the geometry processor. This holds what the
// display-list walk itself needs: the segment table and the microcode's
// options and flag values taken from the active command table.
#pragma once

#include <cstdint>

#include "renderer/hle/gbi.h"
#include "renderer/hle/segmented_address.h"

namespace Kiln {

class State;

class RSP {
public:
    explicit RSP(State* state) : state(state) {}

    // Back to the defaults, at the start of every graphics task.
    void reset();

    // Copies `noN` and the flag values the RSP uses from the active table.
    void setGBIFlags(const GBI& gbi);
    void setSegment(uint32_t segment, uint32_t base) { segments[segment & 0xF] = base; }
    // A geometry address (vertices, matrices, calls) as a guest RAM offset.
    uint32_t fromSegmented(uint32_t address) const;

    State* state;
    uint8_t noN = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontValue = 0;
    uint32_t projectionMatrixBit = 0;
    uint32_t loadMatrixBit = 0;
    uint32_t pushMatrixBit = 0;
    uint32_t shadingSmoothBit = 0;
    SegmentTable segments{};
};

}  // namespace Kiln

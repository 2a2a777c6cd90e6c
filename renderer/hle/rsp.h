// The renderer's model of the geometry processor. This holds what the
// display-list walk and the draw-call State read: the segment table, the
// microcode's options and flag values taken from the active command table,
// the geometry-mode stack, the light slots, the texture state, the extended
// value and the vertex depth test.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/hle/gbi.h"
#include "renderer/hle/segmented_address.h"

namespace Kiln {

class State;

inline constexpr uint32_t kRSPStackDepth = 16;
inline constexpr uint32_t kRSPLightSlots = 8;

// A guest light record, 16 bytes copied verbatim in guest RAM's host word
// order: colour (r g b pad), its copy, direction (x y z pad), where a
// positional light keeps its constant attenuation in the copy's pad byte.
struct RSPLightSlot {
    std::array<uint8_t, 16> bytes{};

    // A byte of the record by its guest position (guest byte n lives at n ^ 3).
    uint8_t byte(uint32_t guestOffset) const { return bytes[(guestOffset ^ 3) & 15]; }
    uint8_t colorByte(uint32_t component) const { return byte(component); }
    int8_t directionByte(uint32_t component) const { return static_cast<int8_t>(byte(8 + component)); }
    uint8_t constantAttenuation() const { return byte(3); }
};

// What the RSP's texture command set: tile, tile count (level + 1), on and
// the 0.16 scales.
struct RSPTextureState {
    uint8_t tile = 0;
    uint8_t levels = 0;
    uint8_t on = 0;
    uint16_t scaleS = 0;
    uint16_t scaleT = 0;
};

class RSP {
public:
    explicit RSP(State* state) : state(state) {}

    // Back to the defaults, at the start of every graphics task.
    void reset();
    // The per-frame reset of the extended part, at every frame's end.
    void resetExtended();

    // Copies `noN` and the flag values the RSP uses from the active table.
    void setGBIFlags(const GBI& gbi);
    void setSegment(uint32_t segment, uint32_t base) { segments[segment & 0xF] = base; }
    // A geometry address (vertices, matrices, calls) as a guest RAM offset.
    uint32_t fromSegmented(uint32_t address) const;

    // The top of the geometry-mode stack.
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }

    State* state;
    std::array<RSPLightSlot, kRSPLightSlots> lights{};
    uint32_t lightCount = 0;
    std::array<uint32_t, kRSPStackDepth> geometryModeStack{};
    int32_t geometryModeStackSize = 1;
    RSPTextureState texture;
    // The 2D families' object render mode, copied into draws as the extended value.
    uint32_t extendedValue = 0;
    uint8_t noN = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontValue = 0;
    uint32_t projectionMatrixBit = 0;
    uint32_t loadMatrixBit = 0;
    uint32_t pushMatrixBit = 0;
    uint32_t shadingSmoothBit = 0;
    SegmentTable segments{};
    uint8_t vertexTestMode = 0;  // 0 none, 1 test, 2 end
    uint32_t vertexTestIndex = 0;
};

}  // namespace Kiln

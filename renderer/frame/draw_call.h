// One draw as the State builds it, the change mask that says when a new one
// starts, and the CPU-side record of each tile a draw uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "renderer/base/fixed_rect.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

// Bit numbers of the change mask. Bits 0-2 are named but nothing sets them.
enum class DrawStateChange : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    RSPExtended = 25,
    Extended = 26,
    RDPExtended = 27,
};

struct DrawStateChangeMask {
    uint32_t bits = 0x0FFFFFFFu;  // everything changed: the first draw loads it all

    void set(DrawStateChange change) { bits |= 1u << (static_cast<uint32_t>(change) & 31); }
    void clear() { bits = 0; }
    bool isSet(DrawStateChange change) const { return isSet(static_cast<uint32_t>(change)); }
    // Bit (number mod 32).
    bool isSet(uint32_t bit) const { return (bits >> (bit & 31)) & 1u; }
    bool any() const { return bits != 0; }
};

// The material values of one draw, 27 four-byte values (floats or words).
struct DrawMaterial {
    uint32_t values[27] = {};
};
static_assert(sizeof(DrawMaterial) == 108);

struct DrawCall {
    uint32_t callIndex = 0;
    uint16_t minWorldTransformIndex = 0xFFFF;
    uint16_t maxWorldTransformIndex = 0;
    uint32_t triangleCount = 0;
    FixedRect rect;
    int16_t dsdx = 0;  // s5.10
    int16_t dtdy = 0;
    uint16_t rectLeftOrigin = 0x800;  // 0x800: none
    uint16_t rectRightOrigin = 0x800;
    FixedRect scissor;
    uint16_t scissorLeftOrigin = 0x800;
    uint16_t scissorRightOrigin = 0x800;
    uint64_t combine = 0;    // low word ccL, high word ccH
    uint64_t otherMode = 0;  // low word omL, high word omH
    RDPParams rdpParams;
    uint32_t fillColor = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    uint32_t loadIndex = 0;
    uint32_t loadCount = 0;
    uint8_t rectExtensionMode = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t noN = 0;
    uint32_t geometryMode = 0;
    uint32_t rspExtendedValue = 0;
    uint32_t cullBothMask = 0;
    uint32_t smoothShadingMask = 0;
    uint8_t vertexTestMode = 0;  // 0 none, 1 test, 2 end
    uint32_t vertexTestIndex = 0;
    // Bit 0 force upscale 2D; bits 1-2 true-bilerp mode; bit 3 force scale LOD.
    uint32_t extendedDrawFlags = 0;
    DrawMaterial material;
    uint32_t drawStateChanges = 0;
    ShaderDescription shaderDescription;
    uint32_t rawFaceIndicesStart = 0;
    uint32_t faceIndicesStart = 0;
    float unusedZero = 0.0f;
    uint8_t interpolationEnabled = 0;
    uint32_t highlightColor = 0;  // 0xRRGGBBAA drawn over the call; 0 none (set by the debugger)

    uint32_t ccL() const { return static_cast<uint32_t>(combine); }
    uint32_t ccH() const { return static_cast<uint32_t>(combine >> 32); }
    uint32_t omL() const { return static_cast<uint32_t>(otherMode); }
    uint32_t omH() const { return static_cast<uint32_t>(otherMode >> 32); }
    // Other mode H bits 20-21: 0 one-cycle, 1 two-cycle, 2 copy, 3 fill.
    uint32_t cycleType() const { return (omH() >> 20) & 3; }

    // The material values a draw starts with before presets apply.
    static DrawMaterial defaultMaterial(const DrawCall& call);
    // Both rectangle steps are +1.0 or -1.0 in s5.10.
    static bool isUnscaledTexRect(const DrawCall& call);
};

namespace CycleType {
constexpr uint32_t OneCycle = 0;
constexpr uint32_t TwoCycle = 1;
constexpr uint32_t Copy = 2;
constexpr uint32_t Fill = 3;
}  // namespace CycleType

// The CPU-side record of one tile of a draw.
struct DrawCallTile {
    TileDescriptor descriptor;
    uint8_t padding0[2] = {};
    uint64_t tmemHash = 0;  // or the tile copy's id
    uint16_t sampleWidth = 0;
    uint16_t sampleHeight = 0;
    uint16_t lineWidth = 0;  // the line in texels
    uint8_t padding1[2] = {};
    uint32_t tlut = 0;  // other mode H & 0xC000
    int32_t minS = 2147483647;
    int32_t minT = 2147483647;
    int32_t maxS = -2147483647 - 1;
    int32_t maxT = -2147483647 - 1;
    uint8_t fromFramebuffer = 0;
    uint8_t fromTileCopy = 0;
    uint16_t tileCopyWidth = 0;
    uint16_t tileCopyHeight = 0;
    uint8_t reinterpret = 0;
    uint8_t tileCopySiz = 0;
    uint8_t tileCopyFmt = 0;
    uint8_t exceedsTMEM = 0;
    uint8_t valid = 0;
    uint8_t padding2 = 0;
};
static_assert(sizeof(DrawCallTile) == 72);
static_assert(offsetof(DrawCallTile, tmemHash) == 24);
static_assert(offsetof(DrawCallTile, tlut) == 40);
static_assert(offsetof(DrawCallTile, fromFramebuffer) == 60);

}  // namespace Kiln

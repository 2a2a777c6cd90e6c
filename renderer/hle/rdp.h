// The renderer's model of the display processor. This holds what the raw
// RDP-list walk needs (the raw-list command table, the command lengths and
// the buffer for a command cut across the end of a list) and what the
// draw-call State reads: TMEM, the tiles and their forced hashes, the images,
// the other mode, the combiner, colour and scissor stacks, the convert and
// key values, the rectangle extension mode and the extended flags.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/hle/fixed_rect.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/gpu_layouts.h"

namespace Kiln {

class State;

inline constexpr uint32_t kMaxRawCommandBytes = 176;  // the longest raw command: 22 units of 8 bytes
inline constexpr uint32_t kRDPStackDepth = 16;
inline constexpr uint32_t kTMEMBytes = 4096;
inline constexpr uint16_t kNoOrigin = 2048;

// Screen alignment of rectangles or scissors set by extended commands.
struct ExtendedAlignment {
    uint16_t leftOrigin = kNoOrigin;
    uint16_t rightOrigin = kNoOrigin;
    int32_t leftOffset = 0;  // quarter pixels
    int32_t topOffset = 0;
    int32_t rightOffset = 0;
    int32_t bottomOffset = 0;
    int32_t minX = INT32_MIN;
    int32_t minY = INT32_MIN;
    int32_t maxX = INT32_MAX;
    int32_t maxY = INT32_MAX;
};

struct RDPColorImage {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;
    bool changed = false;
};

struct RDPDepthImage {
    uint32_t address = 0;
    bool changed = false;
};

// One combiner entry: the command's word 0 (command byte included) and word 1.
struct RDPCombine {
    uint32_t L = 0;
    uint32_t H = 0;
};

struct RDPOtherMode {
    uint32_t L = 0;
    uint32_t H = 0;
};

class RDP {
public:
    explicit RDP(State* state) : state(state) {}

    // Length of a raw command in units of 8 bytes, by id (its low 6 bits used).
    static uint32_t rawCommandLength(uint8_t id);

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setOtherMode(uint32_t high, uint32_t low);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    // Applies a pending colour or depth image change (before every draw).
    void checkFramebufferPair();
    // Widens the sampled-coordinate bounds of the current draw's tiles.
    void extendTileBounds(float s, float t);
    // A rectangle in the fill colour, in 10.2 fixed point.
    void drawFillRect(const FixedRect& rect);

    // The load routines: with `fromCommand` the bookkeeping of a load
    // command, without it the copy of the bytes into TMEM (the replay).
    void loadTileTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);
    void loadBlockTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);
    void loadTLUTTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);

    // Back to the stack defaults (at the State's construction).
    void reset();
    // The per-frame reset at the frame's end: alignments, the first scissor
    // origins, the rectangle extension mode and the extended flags.
    void resetAlignment();

    // The tops of the stacks.
    const RDPCombine& combine() const { return combineStack[combineStackSize - 1]; }
    const float* envColor() const { return envColorStack[envStackSize - 1].data(); }
    const float* primColor() const { return primColorStack[primStackSize - 1].data(); }
    const float* primLOD() const { return primLODStack[primStackSize - 1].data(); }
    const float* primDepth() const { return primDepthStack[primDepthStackSize - 1].data(); }
    const float* blendColor() const { return blendColorStack[blendStackSize - 1].data(); }
    const float* fogColor() const { return fogColorStack[fogStackSize - 1].data(); }
    uint32_t fillColor() const { return fillColorStack[fillStackSize - 1]; }
    const FixedRect& scissor() const { return scissorStack[scissorStackSize - 1]; }
    uint8_t scissorMode() const { return scissorModeStack[scissorStackSize - 1]; }
    uint16_t scissorLeftOrigin() const { return scissorLeftOriginStack[scissorStackSize - 1]; }
    uint16_t scissorRightOrigin() const { return scissorRightOriginStack[scissorStackSize - 1]; }

    std::array<uint8_t, kTMEMBytes> tmem{};
    TextureImage textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<uint64_t, 8> forcedHashes{};  // 0: none
    RDPColorImage colorImage;
    RDPDepthImage depthImage;
    ExtendedAlignment rectAlignment;
    ExtendedAlignment scissorAlignment;
    uint8_t rectExtensionMode = 0;
    std::array<uint16_t, kRDPStackDepth> scissorLeftOriginStack{};
    std::array<uint16_t, kRDPStackDepth> scissorRightOriginStack{};
    uint32_t extendedFlags = 0;
    State* state;
    RDPOtherMode otherMode;
    std::array<RDPCombine, kRDPStackDepth> combineStack{};
    std::array<std::array<float, 4>, kRDPStackDepth> envColorStack{};
    std::array<std::array<float, 4>, kRDPStackDepth> primColorStack{};
    std::array<std::array<float, 2>, kRDPStackDepth> primLODStack{};
    std::array<std::array<float, 2>, kRDPStackDepth> primDepthStack{};
    std::array<std::array<float, 4>, kRDPStackDepth> blendColorStack{};
    std::array<std::array<float, 4>, kRDPStackDepth> fogColorStack{};
    std::array<uint32_t, kRDPStackDepth> fillColorStack{};
    std::array<FixedRect, kRDPStackDepth> scissorStack{};
    std::array<uint8_t, kRDPStackDepth> scissorModeStack{};
    int32_t combineStackSize = 1;
    int32_t envStackSize = 1;
    int32_t primStackSize = 1;
    int32_t primDepthStackSize = 1;
    int32_t blendStackSize = 1;
    int32_t fogStackSize = 1;
    int32_t fillStackSize = 1;
    int32_t scissorStackSize = 1;
    std::array<int32_t, 6> convertK{};
    std::array<float, 3> keyCenter{};
    std::array<float, 3> keyScale{};
    GBI* rawGBI = nullptr;  // the raw-list table, taken from the GBI manager on first use
    std::array<uint8_t, kMaxRawCommandBytes> pendingCommand{};
    uint32_t pendingBytes = 0;
    uint32_t missingBytes = 0;
};

}  // namespace Kiln

// The renderer's model of the display processor: TMEM, the eight tiles and
// their forced hashes, the texture, colour and depth images, the rectangle
// and scissor alignments, the other mode, the combiner, colour and scissor
// stacks of the extended push and pop commands, the convert and key values,
// the raw command lengths and the buffer for a raw command cut across the end
// of a list. Setters only store and mark a change bit of the State; the
// drawing commands end in the State's draw calls; load commands record a load
// operation whose bytes are copied into TMEM when the State replays it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/guest/guest_numerics.h"
#include "renderer/base/fixed_rect.h"
#include "renderer/hle/gbi.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

class State;
struct TMEMRegion;

inline constexpr uint32_t kMaxRawCommandBytes = 176;  // the longest raw command: 22 units of 8 bytes
inline constexpr uint32_t kRDPStackDepth = 16;
inline constexpr uint32_t kTMEMBytes = 4096;
inline constexpr uint16_t kNoOrigin = 2048;

// The texel span of a few texture coordinates (a triangle's corners), so that
// the draw's tiles are widened once for all of them: truncated minima, raised
// maxima; a coordinate that is not finite is left out.
struct TexelSpan {
    int32_t minS = INT32_MAX;
    int32_t maxS = INT32_MIN;
    int32_t minT = INT32_MAX;
    int32_t maxT = INT32_MIN;

    void add(float s, float t) {
        if (std::isfinite(s)) {
            minS = std::min(minS, qv::trunc_w(s));
            maxS = std::max(maxS, qv::ceil_w(s));
        }
        if (std::isfinite(t)) {
            minT = std::min(minT, qv::trunc_w(t));
            maxT = std::max(maxT, qv::ceil_w(t));
        }
    }
    void merge(const TexelSpan& other) {
        minS = std::min(minS, other.minS);
        maxS = std::max(maxS, other.maxS);
        minT = std::min(minT, other.minT);
        maxT = std::max(maxT, other.maxT);
    }
};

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

    bool operator==(const ExtendedAlignment&) const = default;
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

// Units of 8 bytes of each raw command, by id: texture rectangles 2,
// triangles 4 plus their shade, texture and depth blocks, all others 1.
using RDPCommandLengthTable = std::array<uint8_t, 256>;
RDPCommandLengthTable makeRDPCommandLengthTable();

class RDP {
public:
    explicit RDP(State* state);

    // Back to the stack defaults (at the State's construction).
    void reset();
    // The per-frame reset at the frame's end: alignments, the first scissor
    // origins, the rectangle extension mode and the extended flags.
    void resetAlignment();
    // Takes the raw-list table from the GBI manager.
    void setRDPGBI();

    // Load commands: each records a load operation and marks `Texture`.
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // The load routines: with `fromCommand` the bookkeeping of a load
    // command, without it the copy of the bytes into TMEM (the replay).
    void loadBlockTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);
    void loadTileTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);
    void loadTLUTTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand);

    // Opens a new framebuffer pair when the colour or depth image changed.
    void checkFramebufferPair();
    // A texture read of guest bytes [start, end): reading what the current
    // pair draws closes the pair first.
    void checkTextureReadOverlap(uint32_t start, uint32_t end);
    // The framebuffer manager's record of a load of [start, end) into TMEM.
    void recordFramebufferLoad(uint32_t tmemAddress, uint32_t words, uint32_t mask, uint32_t start, uint32_t end,
                               uint32_t rowWidth, uint32_t rows, bool split, bool createTileCopy);
    // For the background rectangles: whether a tile load of this range could
    // come from a framebuffer, and the hash of its bytes (true when the
    // texture cache holds a replacement for it).
    bool loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    bool hashTileLoad(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t a, uint8_t b,
                      uint16_t c, uint16_t d, uint64_t& hash);
    void setTileHash(uint8_t tile, uint64_t hash);
    void clearTileHash(uint8_t tile);

    // Rectangles in 10.2 screen coordinates; s and t s10.5, the steps s5.10.
    void drawTexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                     int16_t dsdx, int16_t dtdy, bool flip);
    void drawTexRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                            int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& alignment);
    void drawFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void drawFillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& alignment);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip, const ExtendedAlignment& alignment);
    // Decoded triangles, three vertices each: 4 position, 2 texture
    // coordinate and 4 colour floats per vertex.
    void drawTris(uint32_t count, const float* positions, const float* texcoords, const float* colors, uint8_t tile,
                  uint8_t levels);
    // Widens the sampled bounds of the current draw's tiles; a coordinate
    // that is not finite is left out. The spans of the draw's triangles and
    // rectangles are gathered and reach its tiles when the draw closes
    // (applyTileBounds, from State::flush): the tiles stay the same for a
    // draw, and one pass per draw is cheaper than one per triangle.
    void extendTileBounds(float s, float t);
    void extendTileBounds(const TexelSpan& span) { pendingTileSpan.merge(span); }
    void applyTileBounds();

    // Setters.
    void setOtherMode(uint32_t high, uint32_t low);
    // The whole command: word 0 in the low half, word 1 in the high half.
    void setCombine(uint64_t word);
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                           const ExtendedAlignment& alignment);
    void setFillColor(uint32_t word);
    void setFogColor(uint32_t word);
    void setBlendColor(uint32_t word);
    void setEnvColor(uint32_t word);
    void setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t word);
    void setPrimDepth(uint16_t z, uint16_t dz);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t centre, uint32_t scale);
    // The widths are part of the command but not kept.
    void setKeyGB(uint32_t centreG, uint32_t scaleG, uint32_t widthG, uint32_t centreB, uint32_t scaleB);
    void setRectAlign(const ExtendedAlignment& alignment);
    void setScissorAlign(const ExtendedAlignment& alignment);
    void setRectExtensionMode(uint8_t mode);
    // The extended flags: bit 0, bits 1-2 and bit 3.
    void setForceUpscale2D(bool force);
    void setForceTrueBilerp(uint8_t mode);
    void setForceScaleLOD(bool force);

    // The extended push and pop commands: a push at 16 levels and a pop at
    // one level do nothing.
    void pushCombine();
    void popCombine();
    void pushPrimColor();
    void popPrimColor();
    void pushEnvColor();
    void popEnvColor();
    void pushFogColor();
    void popFogColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFillColor();
    void popFillColor();
    void pushScissor();
    void popScissor();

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
    // The last load replayed into each TMEM word address (its tile's tmem
    // field, modulo 512), read by the texture dumps.
    std::array<LoadOperation, kTMEMBytes / 8> loadOperationTable{};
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
    GBI* rawGBI = nullptr;  // the raw-list table
    RDPCommandLengthTable commandLength;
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
    // The regions the last framebuffer load recorded (the framebuffer manager's records).
    std::vector<TMEMRegion*> tmemRegions;

    // The raw triangle decoder's vertices, three per triangle, refilled at every triangle.
    std::vector<float> triPositions;
    std::vector<float> triColors;
    std::vector<float> triTexcoords;

    // A raw command cut across the end of a list, completed by the next.
    std::array<uint8_t, kMaxRawCommandBytes> pendingCommand{};
    uint32_t pendingBytes = 0;
    uint32_t missingBytes = 0;

private:
    std::vector<uint8_t> sourceBytes;  // guest bytes of the load being copied
    TexelSpan pendingTileSpan;         // the open draw's, not yet in its tiles

    void recordLoad(LoadOperation::Type type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadWarning(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0);
    void warnPixelSizeMismatch(const char* command, uint8_t tile);
    bool developerMode() const;
    TileDescriptor& storeTileCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    uint32_t plainAddress(uint32_t address) const;
    // Adds the rectangle's bounds to the current pair's scissor, colour and depth bounds.
    void mergeDrawBounds(const FixedRect& drawn);
};

}  // namespace Kiln

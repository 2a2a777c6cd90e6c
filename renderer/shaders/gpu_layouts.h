// Records the GPU reads from structured buffers (or that sit beside them in a
// workload's draw data), laid out byte for byte as the shaders and the
// workload arrays expect. Records that are hashed or compared as bytes carry
// their padding as named zero-initialised members.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kiln {

// One per draw, in draw order: the RDP's constant state as floats.
struct RDPParams {
    float primColor[4] = {};   // primitive colour, each byte / 255
    float primLOD[2] = {};     // LOD fraction / 256, minimum level / 32
    float primDepth[2] = {};   // (z & 0x7FFF) / 32767, dz / 65535
    float envColor[4] = {};    // environment colour / 255
    float fogColor[4] = {};    // fog colour / 255
    float blendColor[4] = {};  // blend colour / 255
    float keyCenter[3] = {};
    float keyScale[3] = {};
    int32_t convertK[6] = {};  // K0..K5
};

// One per tile a draw uses, in the workload's tile order.
struct RDPTile {
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t stride = 0;   // line x 8 bytes
    uint32_t address = 0;  // tmem x 8
    uint32_t palette = 0;
    uint32_t masks = 0;  // 1 << masks, or 0
    uint32_t maskt = 0;
    float shifts = 0.0f;  // the shift factor
    float shiftt = 0.0f;
    float uls = 0.0f;  // the 10.2 values as numbers
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    uint32_t cms = 0;  // bit 1 (clamp) added when the matching mask is 0
    uint32_t cmt = 0;
    uint32_t nativeSampler = 0;  // 1..9 wrap/mirror/clamp pairs, 0 none
};

// One per draw: the raster shader key, also uploaded as `RenderParams`.
struct ShaderDescription {
    uint32_t ccL = 0;  // combiner low word
    uint32_t ccH = 0;  // combiner high word
    uint32_t omL = 0;  // other mode L
    uint32_t omH = 0;  // other mode H
    uint32_t flags = 0;

    bool operator==(const ShaderDescription&) const = default;
};
// The flag of a draw whose tiles decode their texels from raw TMEM (a tile
// larger than TMEM holds): the raster shaders read the draw's own TMEM bytes.
inline constexpr uint32_t kShaderFlagTMEMFallback = 1u << 8;
using RenderParams = ShaderDescription;

struct RSPLight {
    float posDir[3] = {};
    float col[3] = {};
    float colc[3] = {};
    uint32_t kc = 0;
    uint32_t kl = 0;
    uint32_t kq = 0;
};

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};

struct RSPLookAt {
    float x[3] = {};
    float y[3] = {};
};

struct RSPViewport {
    float scale[3] = {};
    float translate[3] = {};
};

// How frame matching and interpolation treat a transform (hashed as bytes).
struct TransformGroup {
    uint32_t id = 0xFFFFFFFFu;
    uint8_t decompose = 1;
    uint8_t position = 2;
    uint8_t rotation = 2;
    uint8_t scale = 2;
    uint8_t skew = 2;
    uint8_t perspective = 2;
    uint8_t vertices = 0;
    uint8_t texcoords = 0;
    uint8_t tile = 2;
    uint8_t lookAt = 2;
    uint8_t ordering = 1;
    uint8_t aspect = 0;
    uint8_t editable = 0;
    uint8_t padding[3] = {};

    bool operator==(const TransformGroup&) const = default;
};

// One of the RDP's eight tile descriptors.
struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0;  // 64-bit words per row
    uint16_t tmem = 0;  // in 64-bit words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint8_t spare = 0;
    uint16_t uls = 0;  // 10.2 (texels for block loads, where lrt holds dxt)
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;

    bool operator==(const TileDescriptor&) const = default;
};

// The RDP's texture image.
struct TextureImage {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;  // pixels

    bool operator==(const TextureImage&) const = default;
};

// A texture-memory load as recorded when its command ran, replayed at the
// frame's end to fill TMEM.
struct LoadOperation {
    enum Type : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

    uint32_t type = Tile;
    TileDescriptor tile;
    uint8_t padding0[2] = {};
    TextureImage texture;
    uint16_t tileIndex = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;  // dxt for block loads
    uint8_t padding1[2] = {};
};

static_assert(sizeof(RDPParams) == 128);
static_assert(offsetof(RDPParams, primColor) == 0);
static_assert(offsetof(RDPParams, primLOD) == 16);
static_assert(offsetof(RDPParams, primDepth) == 24);
static_assert(offsetof(RDPParams, envColor) == 32);
static_assert(offsetof(RDPParams, fogColor) == 48);
static_assert(offsetof(RDPParams, blendColor) == 64);
static_assert(offsetof(RDPParams, keyCenter) == 80);
static_assert(offsetof(RDPParams, keyScale) == 92);
static_assert(offsetof(RDPParams, convertK) == 104);

static_assert(sizeof(RDPTile) == 64);
static_assert(offsetof(RDPTile, fmt) == 0);
static_assert(offsetof(RDPTile, siz) == 4);
static_assert(offsetof(RDPTile, stride) == 8);
static_assert(offsetof(RDPTile, address) == 12);
static_assert(offsetof(RDPTile, palette) == 16);
static_assert(offsetof(RDPTile, masks) == 20);
static_assert(offsetof(RDPTile, maskt) == 24);
static_assert(offsetof(RDPTile, shifts) == 28);
static_assert(offsetof(RDPTile, shiftt) == 32);
static_assert(offsetof(RDPTile, uls) == 36);
static_assert(offsetof(RDPTile, ult) == 40);
static_assert(offsetof(RDPTile, lrs) == 44);
static_assert(offsetof(RDPTile, lrt) == 48);
static_assert(offsetof(RDPTile, cms) == 52);
static_assert(offsetof(RDPTile, cmt) == 56);
static_assert(offsetof(RDPTile, nativeSampler) == 60);

static_assert(sizeof(RenderParams) == 20);
static_assert(offsetof(RenderParams, ccL) == 0);
static_assert(offsetof(RenderParams, ccH) == 4);
static_assert(offsetof(RenderParams, omL) == 8);
static_assert(offsetof(RenderParams, omH) == 12);
static_assert(offsetof(RenderParams, flags) == 16);

static_assert(sizeof(RSPLight) == 48);
static_assert(offsetof(RSPLight, posDir) == 0);
static_assert(offsetof(RSPLight, col) == 12);
static_assert(offsetof(RSPLight, colc) == 24);
static_assert(offsetof(RSPLight, kc) == 36);
static_assert(offsetof(RSPLight, kl) == 40);
static_assert(offsetof(RSPLight, kq) == 44);

static_assert(sizeof(RSPFog) == 8);
static_assert(offsetof(RSPFog, mul) == 0);
static_assert(offsetof(RSPFog, offset) == 4);

static_assert(sizeof(RSPLookAt) == 24);
static_assert(offsetof(RSPLookAt, x) == 0);
static_assert(offsetof(RSPLookAt, y) == 12);

static_assert(sizeof(RSPViewport) == 24);
static_assert(offsetof(RSPViewport, scale) == 0);
static_assert(offsetof(RSPViewport, translate) == 12);

static_assert(sizeof(TransformGroup) == 20);
static_assert(offsetof(TransformGroup, id) == 0);
static_assert(offsetof(TransformGroup, decompose) == 4);
static_assert(offsetof(TransformGroup, position) == 5);
static_assert(offsetof(TransformGroup, rotation) == 6);
static_assert(offsetof(TransformGroup, scale) == 7);
static_assert(offsetof(TransformGroup, skew) == 8);
static_assert(offsetof(TransformGroup, perspective) == 9);
static_assert(offsetof(TransformGroup, vertices) == 10);
static_assert(offsetof(TransformGroup, texcoords) == 11);
static_assert(offsetof(TransformGroup, tile) == 12);
static_assert(offsetof(TransformGroup, lookAt) == 13);
static_assert(offsetof(TransformGroup, ordering) == 14);
static_assert(offsetof(TransformGroup, aspect) == 15);
static_assert(offsetof(TransformGroup, editable) == 16);
static_assert(offsetof(TransformGroup, padding) == 17);

static_assert(sizeof(TileDescriptor) == 22);
static_assert(offsetof(TileDescriptor, line) == 2);
static_assert(offsetof(TileDescriptor, tmem) == 4);
static_assert(offsetof(TileDescriptor, palette) == 6);
static_assert(offsetof(TileDescriptor, shiftt) == 12);
static_assert(offsetof(TileDescriptor, uls) == 14);
static_assert(offsetof(TileDescriptor, lrt) == 20);

static_assert(sizeof(TextureImage) == 8);

static_assert(sizeof(LoadOperation) == 48);
static_assert(offsetof(LoadOperation, type) == 0);
static_assert(offsetof(LoadOperation, tile) == 4);
static_assert(offsetof(LoadOperation, padding0) == 26);
static_assert(offsetof(LoadOperation, texture) == 28);
static_assert(offsetof(LoadOperation, tileIndex) == 36);
static_assert(offsetof(LoadOperation, uls) == 38);
static_assert(offsetof(LoadOperation, ult) == 40);
static_assert(offsetof(LoadOperation, lrs) == 42);
static_assert(offsetof(LoadOperation, lrt) == 44);
static_assert(offsetof(LoadOperation, padding1) == 46);

}  // namespace Kiln

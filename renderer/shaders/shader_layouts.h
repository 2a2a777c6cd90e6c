// Push-constant blocks of the renderer's fixed shaders and the records the
// raster shaders read beside the draw records of renderer/hle/gpu_layouts.h.
// The shaders see the same bytes through renderer/shaders/include/
// shader_layouts.glsl (scalar block layout: no vector padding), so every size
// and offset here is checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kiln {

struct BicubicCB {
    uint32_t InputResolution[2] = {};
    uint32_t OutputResolution[2] = {};
};

struct BoxFilterCB {
    int32_t Resolution[2] = {};
    int32_t ResolutionScale[2] = {};
    int32_t Misalignment[2] = {};
};

struct FbCommonCB {
    uint32_t offset[2] = {};      // x, y in pixels
    uint32_t resolution[2] = {};  // width, rows
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t ditherPattern = 0;
    uint32_t ditherRandomSeed = 0;
    uint32_t usesHDR = 0;
    // Target pixels per console pixel of the render target a GPU-to-RAM
    // conversion reads (x, y); the RAM-to-GPU passes write console pixels
    // and leave it at 1.
    float resolutionScale[2] = {1.0f, 1.0f};
};

struct FbReinterpretCB {
    uint32_t resolution[2] = {};
    float sampleScale = 0.0f;
    uint32_t srcSiz = 0;
    uint32_t srcFmt = 0;
    uint32_t dstSiz = 0;
    uint32_t dstFmt = 0;
    uint32_t tlutFormat = 0;  // 0 none, otherwise the palette type + 1
    uint32_t ditherPattern = 0;
    uint32_t ditherRandomSeed = 0;
    uint32_t ditherOffset[2] = {};
    uint32_t usesHDR = 0;
    // Target pixels per console pixel of both tile copies (x, y): a console
    // pixel's bits are found at its position inside the scaled copies.
    float resolutionScale[2] = {1.0f, 1.0f};
};

struct FbChangesDrawCommonCB {
    uint32_t Resolution[2] = {};
};

struct TextureCB {
    uint32_t TextureSize[2] = {};
    float TexelSize[2] = {};
};

struct TextureCopyCB {
    float uvScroll[2] = {};
    float uvScale[2] = {};
};

struct TextureDecodeCB {
    uint32_t Resolution[2] = {};
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t address = 0;
    uint32_t stride = 0;
    uint32_t tlut = 0;
    uint32_t palette = 0;
};

struct HistogramAverageCB {
    uint32_t pixelCount = 0;
    float minLuminance = 0.0f;
    float luminanceRange = 0.0f;
    float timeDelta = 0.0f;
    float tau = 0.0f;
};

struct HistogramSetCB {
    float luminanceValue = 0.0f;
};

struct LuminanceHistogramCB {
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    float minLuminance = 0.0f;
    float oneOverLuminanceRange = 0.0f;
};

struct RSPModifyCB {
    uint32_t modifyCount = 0;
};

struct RSPProcessCB {
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 0.0f;
};
using RSPWorldCB = RSPProcessCB;

struct RSPSmoothNormalCB {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

struct RSPVertexTestZCB {
    float resolutionScale[2] = {};
    uint32_t vertexIndex = 0;
    uint32_t srcIndexStart = 0;
    uint32_t dstIndexStart = 0;
    uint32_t indexCount = 0;
};

struct RenderTargetCopyCB {
    uint32_t usesHDR = 0;
};

struct VideoInterfaceCB {
    float videoResolution[2] = {};
    float textureResolution[2] = {};
    float gamma = 0.0f;
};

// GPUTile.flags bit 6: the tile's texture lies at the top left of a larger
// image (a device that draws on the host's processors rounds decoded textures
// up to powers of two), which the hardware samplers cannot address.
inline constexpr uint32_t kGPUTileFlagPaddedImage = 64;

// One per tile a draw samples: where its texture lives and how its texture
// coordinates map onto it.
struct GPUTile {
    float ulScale[2] = {};
    float tcScale[2] = {};
    uint32_t texelShift[2] = {};
    uint32_t texelMask[2] = {};
    uint32_t textureIndex = 0;
    float textureDimensions[3] = {};
    uint32_t flags = 0;
};

// One per draw: which instance, faces and tiles it uses.
struct RenderIndices {
    uint32_t instanceIndex = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0;
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0;
};

// The raster shaders' per-frame constants.
struct FrameParams {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 0.0f;
};

// At the start of a framebuffer pair's constant buffer.
struct FramebufferParams {
    float resolution[2] = {};
    float resolutionScale[2] = {};
    float horizontalMisalignment = 0.0f;
};

// The raster shaders' push constants.
struct RasterParams {
    uint32_t renderIndex = 0;
    uint32_t padding[3] = {};
    float screenScale[2] = {};
    float screenOffset[2] = {};
};

#define KILN_LAYOUT_AT(type, member, at) static_assert(offsetof(type, member) == (at), #type "::" #member)

static_assert(sizeof(BicubicCB) == 16);
KILN_LAYOUT_AT(BicubicCB, InputResolution, 0);
KILN_LAYOUT_AT(BicubicCB, OutputResolution, 8);
static_assert(sizeof(BoxFilterCB) == 24);
KILN_LAYOUT_AT(BoxFilterCB, Resolution, 0);
KILN_LAYOUT_AT(BoxFilterCB, ResolutionScale, 8);
KILN_LAYOUT_AT(BoxFilterCB, Misalignment, 16);
static_assert(sizeof(FbCommonCB) == 44);
KILN_LAYOUT_AT(FbCommonCB, offset, 0);
KILN_LAYOUT_AT(FbCommonCB, resolution, 8);
KILN_LAYOUT_AT(FbCommonCB, fmt, 16);
KILN_LAYOUT_AT(FbCommonCB, siz, 20);
KILN_LAYOUT_AT(FbCommonCB, ditherPattern, 24);
KILN_LAYOUT_AT(FbCommonCB, ditherRandomSeed, 28);
KILN_LAYOUT_AT(FbCommonCB, usesHDR, 32);
KILN_LAYOUT_AT(FbCommonCB, resolutionScale, 36);
static_assert(sizeof(FbReinterpretCB) == 60);
KILN_LAYOUT_AT(FbReinterpretCB, resolution, 0);
KILN_LAYOUT_AT(FbReinterpretCB, sampleScale, 8);
KILN_LAYOUT_AT(FbReinterpretCB, srcSiz, 12);
KILN_LAYOUT_AT(FbReinterpretCB, srcFmt, 16);
KILN_LAYOUT_AT(FbReinterpretCB, dstSiz, 20);
KILN_LAYOUT_AT(FbReinterpretCB, dstFmt, 24);
KILN_LAYOUT_AT(FbReinterpretCB, tlutFormat, 28);
KILN_LAYOUT_AT(FbReinterpretCB, ditherPattern, 32);
KILN_LAYOUT_AT(FbReinterpretCB, ditherRandomSeed, 36);
KILN_LAYOUT_AT(FbReinterpretCB, ditherOffset, 40);
KILN_LAYOUT_AT(FbReinterpretCB, usesHDR, 48);
KILN_LAYOUT_AT(FbReinterpretCB, resolutionScale, 52);
static_assert(sizeof(FbChangesDrawCommonCB) == 8);
static_assert(sizeof(TextureCB) == 16);
KILN_LAYOUT_AT(TextureCB, TexelSize, 8);
static_assert(sizeof(TextureCopyCB) == 16);
KILN_LAYOUT_AT(TextureCopyCB, uvScale, 8);
static_assert(sizeof(TextureDecodeCB) == 32);
KILN_LAYOUT_AT(TextureDecodeCB, fmt, 8);
KILN_LAYOUT_AT(TextureDecodeCB, siz, 12);
KILN_LAYOUT_AT(TextureDecodeCB, address, 16);
KILN_LAYOUT_AT(TextureDecodeCB, stride, 20);
KILN_LAYOUT_AT(TextureDecodeCB, tlut, 24);
KILN_LAYOUT_AT(TextureDecodeCB, palette, 28);
static_assert(sizeof(HistogramAverageCB) == 20);
KILN_LAYOUT_AT(HistogramAverageCB, minLuminance, 4);
KILN_LAYOUT_AT(HistogramAverageCB, luminanceRange, 8);
KILN_LAYOUT_AT(HistogramAverageCB, timeDelta, 12);
KILN_LAYOUT_AT(HistogramAverageCB, tau, 16);
static_assert(sizeof(HistogramSetCB) == 4);
static_assert(sizeof(LuminanceHistogramCB) == 16);
KILN_LAYOUT_AT(LuminanceHistogramCB, inputHeight, 4);
KILN_LAYOUT_AT(LuminanceHistogramCB, minLuminance, 8);
KILN_LAYOUT_AT(LuminanceHistogramCB, oneOverLuminanceRange, 12);
static_assert(sizeof(RSPModifyCB) == 4);
static_assert(sizeof(RSPProcessCB) == 16);
KILN_LAYOUT_AT(RSPProcessCB, vertexCount, 4);
KILN_LAYOUT_AT(RSPProcessCB, prevFrameWeight, 8);
KILN_LAYOUT_AT(RSPProcessCB, curFrameWeight, 12);
static_assert(sizeof(RSPSmoothNormalCB) == 8);
KILN_LAYOUT_AT(RSPSmoothNormalCB, indexCount, 4);
static_assert(sizeof(RSPVertexTestZCB) == 24);
KILN_LAYOUT_AT(RSPVertexTestZCB, vertexIndex, 8);
KILN_LAYOUT_AT(RSPVertexTestZCB, srcIndexStart, 12);
KILN_LAYOUT_AT(RSPVertexTestZCB, dstIndexStart, 16);
KILN_LAYOUT_AT(RSPVertexTestZCB, indexCount, 20);
static_assert(sizeof(RenderTargetCopyCB) == 4);
static_assert(sizeof(VideoInterfaceCB) == 20);
KILN_LAYOUT_AT(VideoInterfaceCB, textureResolution, 8);
KILN_LAYOUT_AT(VideoInterfaceCB, gamma, 16);
static_assert(sizeof(GPUTile) == 52);
KILN_LAYOUT_AT(GPUTile, ulScale, 0);
KILN_LAYOUT_AT(GPUTile, tcScale, 8);
KILN_LAYOUT_AT(GPUTile, texelShift, 16);
KILN_LAYOUT_AT(GPUTile, texelMask, 24);
KILN_LAYOUT_AT(GPUTile, textureIndex, 32);
KILN_LAYOUT_AT(GPUTile, textureDimensions, 36);
KILN_LAYOUT_AT(GPUTile, flags, 48);
static_assert(sizeof(RenderIndices) == 20);
KILN_LAYOUT_AT(RenderIndices, faceIndicesStart, 4);
KILN_LAYOUT_AT(RenderIndices, rdpTileIndex, 8);
KILN_LAYOUT_AT(RenderIndices, rdpTileCount, 12);
KILN_LAYOUT_AT(RenderIndices, highlightColor, 16);
static_assert(sizeof(FrameParams) == 12);
KILN_LAYOUT_AT(FrameParams, viewUbershaders, 4);
KILN_LAYOUT_AT(FrameParams, ditherNoiseStrength, 8);
static_assert(sizeof(FramebufferParams) == 20);
KILN_LAYOUT_AT(FramebufferParams, resolutionScale, 8);
KILN_LAYOUT_AT(FramebufferParams, horizontalMisalignment, 16);
static_assert(sizeof(RasterParams) == 32);
KILN_LAYOUT_AT(RasterParams, padding, 4);
KILN_LAYOUT_AT(RasterParams, screenScale, 16);
KILN_LAYOUT_AT(RasterParams, screenOffset, 24);

#undef KILN_LAYOUT_AT

}  // namespace Kiln

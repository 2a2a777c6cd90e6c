#pragma once

// The descriptor sets of the vertex passes, the raster shaders, the
// framebuffer renderer, the framebuffer conversions, the render targets'
// passes, the video-interface pass and the TMEM decode. Each field holds the descriptor index of its binding.
// Without a device only the layout description is made.

#include <cstdint>
#include <span>

#include "renderer/pipelines/descriptor_set_builder.h"

namespace Kiln {

// The modify pass also reads each vertex's viewport (through its
// view-projection index) to turn screen XY back into clip space.
struct RSPModifyDescriptorSet : DescriptorSetBuilder {
    uint32_t srcModifyPos, screenPos, srcViewProjIndices, rspViewportVector;
    explicit RSPModifyDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct RSPProcessDescriptorSet : DescriptorSetBuilder {
    uint32_t srcPos, srcVel, srcTc, srcTcVel, srcCol, srcNorm, srcViewProjIndices, srcWorldIndices, srcFogIndices,
        srcLightIndices, srcLightCounts, srcLookAtIndices;
    uint32_t rspViewportVector, rspFogVector, rspLightVector, rspLookAtVector, viewProjTransforms, worldTransforms;
    uint32_t dstPos, dstTc, dstCol;
    explicit RSPProcessDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct RSPWorldDescriptorSet : DescriptorSetBuilder {
    uint32_t srcPos, srcVel, srcNorm, srcIndices;
    uint32_t worldMats, invTWorldMats, prevWorldMats;
    uint32_t dstPos, dstNorm, dstVel;
    explicit RSPWorldDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct RSPSmoothNormalDescriptorSet : DescriptorSetBuilder {
    uint32_t srcWorldPos, srcCol, srcFaceIndices, dstWorldNorm;
    explicit RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct RSPVertexTestZDescriptorSet : DescriptorSetBuilder {
    uint32_t screenPos, srcFaceIndices, dstFaceIndices;
    explicit RSPVertexTestZDescriptorSet(rhi::RenderDevice* device = nullptr);
};

// The samplers the raster shaders bind: the sampler library's linear family
// then its nearest family, ten each (the tenth of each is the border sampler).
using SamplerLibrarySamplers = std::span<const rhi::RenderSampler* const, 20>;

struct RasterGlobalDescriptorSet : DescriptorSetBuilder {
    static constexpr uint32_t kSamplerCount = 18;
    uint32_t FrParams;
    uint32_t instanceRDPParams, RDPTiles, GPUTiles, instanceRenderIndices, DynamicRenderParams;
    uint32_t samplers[kSamplerCount];  // bindings 7 to 24: linear then nearest, (wrap, mirror, clamp) squared
    uint32_t RtParams;
    uint32_t accelerationStructure = UINT32_MAX;  // only with raytracing
    uint32_t byteAddressBuffers[9];               // bindings 27 to 35
    uint32_t structuredBuffers[5];                // bindings 36 to 40
    uint32_t readWriteFormattedBuffers[4];        // bindings 41 to 44
    uint32_t readWriteTextures[22];               // bindings 45 to 66
    uint32_t gShadingPosition, gShadingNormal, gShadingSpecular, gDiffuse, gInstanceId, gDirectLightAccum,
        gIndirectLightAccum, gReflection, gRefraction, gTransparent, gFlow, gReactiveMask, gLockMask, gDepth,
        gFilteredDirectLight, gFilteredIndirectLight;
    uint32_t texture;  // binding 67
    RasterGlobalDescriptorSet(rhi::RenderDevice* device, SamplerLibrarySamplers samplerLibrary, bool raytracing);
};

// A texture array of arraySize textures. With descriptor indexing the set
// holds `capacity` of them; without it every set holds the whole array, so
// that it matches the raster layout's (made with the same array size).
struct TextureArrayDescriptorSet : DescriptorSetBuilder {
    static constexpr uint32_t kMaxTextures = 8192;
    uint32_t gTextures;
    uint32_t capacity;
    TextureArrayDescriptorSet(rhi::RenderDevice* device, uint32_t capacity, uint32_t arraySize = kMaxTextures);
    // The capacity the set is made again with when it must hold n + 1 textures.
    static uint32_t grownCapacity(uint32_t n) { return (3 * n + 3) / 2; }
};

struct FramebufferDescriptorSet : DescriptorSetBuilder {
    uint32_t FbParams, texture, gBackgroundDepth;
    explicit FramebufferDescriptorSet(rhi::RenderDevice* device = nullptr);
};

// Framebuffer RAM <-> GPU conversion and tile reinterpretation.
struct FbCounterDescriptorSet : DescriptorSetBuilder {
    uint32_t gOutputCount;
    explicit FbCounterDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbReadDescriptorSet : DescriptorSetBuilder {
    uint32_t gNewInput, gCurInput, gOutputCount;
    explicit FbReadDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbReadOutputDescriptorSet : DescriptorSetBuilder {
    uint32_t gOutputChangeColor, gOutputChangeDepth, gOutputChangeBoolean;
    explicit FbReadOutputDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbChangesDrawDescriptorSet : DescriptorSetBuilder {
    uint32_t gColor, gDepth, gBoolean;
    explicit FbChangesDrawDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbWriteOutputDescriptorSet : DescriptorSetBuilder {
    uint32_t gOutput;
    explicit FbWriteOutputDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbWriteInputDescriptorSet : DescriptorSetBuilder {
    uint32_t gInput;
    explicit FbWriteInputDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct FbReinterpretDescriptorSet : DescriptorSetBuilder {
    uint32_t gInputColor, gInputTLUT, gOutput;
    explicit FbReinterpretDescriptorSet(rhi::RenderDevice* device = nullptr);
};

// Render-target copies, resolves and tile copies read one texture; the
// downsample also writes one.
struct RenderTargetSourceDescriptorSet : DescriptorSetBuilder {
    uint32_t gInput;
    explicit RenderTargetSourceDescriptorSet(rhi::RenderDevice* device = nullptr);
};

struct RenderTargetDownsampleDescriptorSet : DescriptorSetBuilder {
    uint32_t gInput, gOutput;
    explicit RenderTargetDownsampleDescriptorSet(rhi::RenderDevice* device = nullptr);
};

// The video-interface pass: the shown texture and the sampler it is read with.
struct VideoInterfaceDescriptorSet : DescriptorSetBuilder {
    uint32_t gInput, gSampler;
    VideoInterfaceDescriptorSet(rhi::RenderDevice* device, const rhi::RenderSampler* sampler);
};

// The TMEM decode: the raw TMEM bytes in, the RGBA32 texture out.
struct TextureCopyDescriptorSet : DescriptorSetBuilder {
    uint32_t TMEM, RGBA32;
    explicit TextureCopyDescriptorSet(rhi::RenderDevice* device = nullptr);
};

}  // namespace Kiln

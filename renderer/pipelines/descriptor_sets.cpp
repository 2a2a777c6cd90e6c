#include "renderer/pipelines/descriptor_sets.h"

namespace Kiln {

RSPModifyDescriptorSet::RSPModifyDescriptorSet(rhi::RenderDevice* device) {
    begin();
    srcModifyPos = addFormattedBuffer(1);
    screenPos = addReadWriteStructuredBuffer(2);
    srcViewProjIndices = addFormattedBuffer(3);
    rspViewportVector = addStructuredBuffer(4);
    end(false, 0, device);
}

RSPProcessDescriptorSet::RSPProcessDescriptorSet(rhi::RenderDevice* device) {
    begin();
    srcPos = addFormattedBuffer(1);
    srcVel = addFormattedBuffer(2);
    srcTc = addFormattedBuffer(3);
    srcTcVel = addFormattedBuffer(4);
    srcCol = addFormattedBuffer(5);
    srcNorm = addFormattedBuffer(6);
    srcViewProjIndices = addFormattedBuffer(7);
    srcWorldIndices = addFormattedBuffer(8);
    srcFogIndices = addFormattedBuffer(9);
    srcLightIndices = addFormattedBuffer(10);
    srcLightCounts = addFormattedBuffer(11);
    srcLookAtIndices = addFormattedBuffer(12);
    rspViewportVector = addStructuredBuffer(13);
    rspFogVector = addStructuredBuffer(14);
    rspLightVector = addStructuredBuffer(15);
    rspLookAtVector = addStructuredBuffer(16);
    viewProjTransforms = addStructuredBuffer(17);
    worldTransforms = addStructuredBuffer(18);
    dstPos = addReadWriteStructuredBuffer(19);
    dstTc = addReadWriteStructuredBuffer(20);
    dstCol = addReadWriteStructuredBuffer(21);
    end(false, 0, device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(rhi::RenderDevice* device) {
    begin();
    srcPos = addFormattedBuffer(1);
    srcVel = addFormattedBuffer(2);
    srcNorm = addFormattedBuffer(3);
    srcIndices = addFormattedBuffer(4);
    worldMats = addStructuredBuffer(5);
    invTWorldMats = addStructuredBuffer(6);
    prevWorldMats = addStructuredBuffer(7);
    dstPos = addReadWriteStructuredBuffer(8);
    dstNorm = addReadWriteStructuredBuffer(9);
    dstVel = addReadWriteStructuredBuffer(10);
    end(false, 0, device);
}

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device) {
    begin();
    srcWorldPos = addStructuredBuffer(1);
    srcCol = addStructuredBuffer(2);
    srcFaceIndices = addStructuredBuffer(3);
    dstWorldNorm = addReadWriteStructuredBuffer(4);
    end(false, 0, device);
}

RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(rhi::RenderDevice* device) {
    begin();
    screenPos = addStructuredBuffer(1);
    srcFaceIndices = addStructuredBuffer(2);
    dstFaceIndices = addReadWriteStructuredBuffer(3);
    end(false, 0, device);
}

RasterGlobalDescriptorSet::RasterGlobalDescriptorSet(rhi::RenderDevice* device, SamplerLibrarySamplers samplerLibrary,
                                                     bool raytracing) {
    begin();
    FrParams = addConstantBuffer(1);
    instanceRDPParams = addStructuredBuffer(2);
    RDPTiles = addStructuredBuffer(3);
    GPUTiles = addStructuredBuffer(4);
    instanceRenderIndices = addStructuredBuffer(5);
    DynamicRenderParams = addStructuredBuffer(6);
    // The first nine of each family; the library's tenth (border) sampler is
    // not bound here.
    for (uint32_t i = 0; i < kSamplerCount; ++i) {
        const uint32_t librarySampler = i < 9 ? i : i + 1;
        samplers[i] = addImmutableSampler(7 + i, samplerLibrary[librarySampler]);
    }
    RtParams = addConstantBuffer(25);
    if (raytracing) {
        accelerationStructure = addAccelerationStructure(26);
    }
    for (uint32_t i = 0; i < 9; ++i) {
        byteAddressBuffers[i] = addByteAddressBuffer(27 + i);
    }
    for (uint32_t i = 0; i < 5; ++i) {
        structuredBuffers[i] = addStructuredBuffer(36 + i);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        readWriteFormattedBuffers[i] = addReadWriteFormattedBuffer(41 + i);
    }
    for (uint32_t i = 0; i < 22; ++i) {
        readWriteTextures[i] = addReadWriteTexture(45 + i);
    }
    auto at = [&](uint32_t binding) { return readWriteTextures[binding - 45]; };
    gShadingPosition = at(46);
    gShadingNormal = at(47);
    gShadingSpecular = at(48);
    gDiffuse = at(49);
    gInstanceId = at(50);
    gDirectLightAccum = at(51);
    gIndirectLightAccum = at(52);
    gReflection = at(53);
    gRefraction = at(54);
    gTransparent = at(55);
    gFlow = at(56);
    gReactiveMask = at(57);
    gLockMask = at(58);
    gDepth = at(60);
    gFilteredDirectLight = at(65);
    gFilteredIndirectLight = at(66);
    texture = addTexture(67);
    end(false, 0, device);
}

TextureArrayDescriptorSet::TextureArrayDescriptorSet(rhi::RenderDevice* device, uint32_t capacity, uint32_t arraySize)
    : capacity(capacity) {
    begin();
    gTextures = addTexture(0, arraySize);
    end(true, capacity, device);
}

FramebufferDescriptorSet::FramebufferDescriptorSet(rhi::RenderDevice* device) {
    begin();
    FbParams = addConstantBuffer(0);
    texture = addTexture(1);
    gBackgroundDepth = addTexture(2);
    end(false, 0, device);
}

FbCounterDescriptorSet::FbCounterDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gOutputCount = addReadWriteStructuredBuffer(0);
    end(false, 0, device);
}

FbReadDescriptorSet::FbReadDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gNewInput = addFormattedBuffer(1);
    gCurInput = addFormattedBuffer(2);
    gOutputCount = addReadWriteStructuredBuffer(3);
    end(false, 0, device);
}

FbReadOutputDescriptorSet::FbReadOutputDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gOutputChangeColor = addReadWriteTexture(0);
    gOutputChangeDepth = addReadWriteTexture(1);
    gOutputChangeBoolean = addReadWriteTexture(2);
    end(false, 0, device);
}

FbChangesDrawDescriptorSet::FbChangesDrawDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gColor = addTexture(1);
    gDepth = addTexture(2);
    gBoolean = addTexture(3);
    end(false, 0, device);
}

FbWriteOutputDescriptorSet::FbWriteOutputDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gOutput = addReadWriteFormattedBuffer(1);
    end(false, 0, device);
}

FbWriteInputDescriptorSet::FbWriteInputDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gInput = addTexture(0);
    end(false, 0, device);
}

FbReinterpretDescriptorSet::FbReinterpretDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gInputColor = addTexture(1);
    gInputTLUT = addTexture(2);
    gOutput = addReadWriteTexture(3);
    end(false, 0, device);
}

RenderTargetSourceDescriptorSet::RenderTargetSourceDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gInput = addTexture(1);
    end(false, 0, device);
}

RenderTargetDownsampleDescriptorSet::RenderTargetDownsampleDescriptorSet(rhi::RenderDevice* device) {
    begin();
    gInput = addTexture(1);
    gOutput = addReadWriteTexture(2);
    end(false, 0, device);
}

VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(rhi::RenderDevice* device, const rhi::RenderSampler* sampler) {
    begin();
    gInput = addTexture(1);
    gSampler = addImmutableSampler(2, sampler);
    end(false, 0, device);
}

TextureCopyDescriptorSet::TextureCopyDescriptorSet(rhi::RenderDevice* device) {
    begin();
    TMEM = addTexture(1);
    RGBA32 = addReadWriteTexture(2);
    end(false, 0, device);
}

}  // namespace Kiln

#include "renderer/gpu/shader_library.h"

#include <limits>

#include "renderer/app/log.h"
#include "renderer/rhi/render_device.h"

namespace Kiln {

rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool sampleLocationsSupported) {
    rhi::RenderMultisampling multisampling;
    if (!sampleLocationsSupported) return multisampling;
    multisampling.sampleCount = sampleCount;
    if (sampleCount <= 1) return multisampling;
    multisampling.sampleLocationsEnabled = true;
    static constexpr int8_t kTwo[][2] = {{2, 2}, {6, 6}};
    static constexpr int8_t kFour[][2] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static constexpr int8_t kEight[][2] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    auto copy = [&](const auto& positions) {
        size_t i = 0;
        for (const auto& position : positions) {
            multisampling.sampleLocations[i].x = position[0];
            multisampling.sampleLocations[i].y = position[1];
            ++i;
        }
    };
    if (sampleCount == 2) copy(kTwo);
    if (sampleCount == 4) copy(kFour);
    if (sampleCount == 8) copy(kEight);
    return multisampling;
}

std::optional<uint32_t> multisampleBlobIndex(uint32_t sampleCount) {
    switch (sampleCount) {
        case 2:
            return 0;
        case 4:
            return 1;
        case 8:
            return 2;
        default:
            return std::nullopt;
    }
}

SamplerFamilyDescription samplerFamilyDescription(rhi::RenderFilter filter, bool anisotropy) {
    using Mode = rhi::RenderTextureAddressMode;
    static constexpr Mode kModes[kSamplerFamilySize][2] = {
        {Mode::WRAP, Mode::WRAP},     {Mode::WRAP, Mode::MIRROR},   {Mode::WRAP, Mode::CLAMP},
        {Mode::MIRROR, Mode::WRAP},   {Mode::MIRROR, Mode::MIRROR}, {Mode::MIRROR, Mode::CLAMP},
        {Mode::CLAMP, Mode::WRAP},    {Mode::CLAMP, Mode::MIRROR},  {Mode::CLAMP, Mode::CLAMP},
        {Mode::BORDER, Mode::BORDER},
    };
    SamplerFamilyDescription family;
    for (uint32_t i = 0; i < kSamplerFamilySize; ++i) {
        rhi::RenderSamplerDesc& desc = family[i];
        desc.minFilter = filter;
        desc.magFilter = filter;
        desc.mipmapMode = rhi::RenderMipmapMode::LINEAR;
        desc.addressU = kModes[i][0];
        desc.addressV = kModes[i][1];
        desc.addressW = Mode::CLAMP;
        desc.mipLODBias = -0.25f;
        desc.maxAnisotropy = 16;
        desc.anisotropyEnabled = anisotropy;
        desc.minLOD = 0.0f;
        desc.maxLOD = std::numeric_limits<float>::max();
        desc.borderColor = rhi::RenderBorderColor::OPAQUE_BLACK;
    }
    return family;
}

namespace {

bool createSamplerFamily(rhi::RenderDevice* device, const char* name, rhi::RenderFilter filter, bool anisotropy,
                         SamplerFamily& family) {
    const SamplerFamilyDescription descriptions = samplerFamilyDescription(filter, anisotropy);
    for (uint32_t i = 0; i < kSamplerFamilySize; ++i) {
        family[i] = device->createSampler(descriptions[i]);
        if (family[i] == nullptr || !family[i]->valid()) {
            family[i].reset();
            logMessage("Shader library: failed to create sampler %s[%u].\n", name, i);
            return false;
        }
    }
    return true;
}

}  // namespace

ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

bool ShaderLibrary::setupCommonPipelines(rhi::RenderInterface*, rhi::RenderDevice* device) {
    return createSamplerFamily(device, "nearestSamplers", rhi::RenderFilter::NEAREST, false, nearestSamplers) &&
           createSamplerFamily(device, "linearSamplers", rhi::RenderFilter::LINEAR, true, linearSamplers);
}

bool ShaderLibrary::setupMultisamplingPipelines(rhi::RenderInterface*, rhi::RenderDevice*,
                                                const rhi::RenderMultisampling&) {
    return true;
}

}  // namespace Kiln

#include "renderer/rhi/render_sampler.h"

#include <algorithm>
#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

VkSamplerAddressMode toVulkanAddressMode(RenderTextureAddressMode mode) {
    switch (mode) {
        case RenderTextureAddressMode::WRAP:
            return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case RenderTextureAddressMode::MIRROR:
            return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case RenderTextureAddressMode::CLAMP:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case RenderTextureAddressMode::BORDER:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        case RenderTextureAddressMode::MIRROR_ONCE:
            return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    }
    return VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

VkBorderColor toVulkanBorderColor(RenderBorderColor color) {
    switch (color) {
        case RenderBorderColor::TRANSPARENT_BLACK:
            return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        case RenderBorderColor::OPAQUE_BLACK:
            return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        case RenderBorderColor::OPAQUE_WHITE:
            return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    }
    return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
}

}  // namespace

RenderSampler::RenderSampler(RenderDevice* device, const RenderSamplerDesc& desc) : device_(device) {
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.minFilter = desc.minFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.magFilter = desc.magFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode =
        desc.mipmapMode == RenderMipmapMode::LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = toVulkanAddressMode(desc.addressU);
    info.addressModeV = toVulkanAddressMode(desc.addressV);
    info.addressModeW = toVulkanAddressMode(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    VkPhysicalDeviceFeatures features{};
    vkGetPhysicalDeviceFeatures(device->physicalDevice(), &features);
    info.anisotropyEnable = desc.anisotropyEnabled && features.samplerAnisotropy ? VK_TRUE : VK_FALSE;
    if (info.anisotropyEnable) {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(device->physicalDevice(), &properties);
        info.maxAnisotropy = std::min(static_cast<float>(desc.maxAnisotropy), properties.limits.maxSamplerAnisotropy);
    }
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = toVulkanBorderColor(desc.borderColor);
    if (info.addressModeU == VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE ||
        info.addressModeV == VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE ||
        info.addressModeW == VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE) {
        if (!device->getCapabilities().samplerMirrorClampToEdge) {
            Kiln::logMessage("The device does not support mirror-once addressing.\n");
            return;
        }
    }
    vulkanSucceeded(vkCreateSampler(device->vk(), &info, nullptr, &sampler_), "vkCreateSampler");
}

RenderSampler::~RenderSampler() {
    if (sampler_ != VK_NULL_HANDLE) {
        vkDestroySampler(device_->vk(), sampler_, nullptr);
    }
}

}  // namespace rhi

#include "renderer/rhi/render_device_limits.h"

#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_format.h"

namespace rhi {

uint32_t maxTextureDimension(const RenderDevice* device) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device->physicalDevice(), &properties);
    return properties.limits.maxImageDimension2D;
}

bool canSampleFormat(const RenderDevice* device, RenderFormat format) {
    const VkFormat vkFormat = toVulkanFormat(format);
    if (vkFormat == VK_FORMAT_UNDEFINED) return false;
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(device->physicalDevice(), vkFormat, &properties);
    constexpr VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    return (properties.optimalTilingFeatures & needed) == needed;
}

}  // namespace rhi

#pragma once

// Translation of the interface's enumerations to their Vulkan values.

#include <volk.h>

#include "renderer/rhi/render_types.h"

namespace rhi {

VkFormat toVulkanFormat(RenderFormat format);
VkImageLayout toVulkanLayout(RenderTextureLayout layout);
VkPipelineStageFlags toVulkanStages(uint32_t barrierStages);
VkImageAspectFlags aspectOf(RenderFormat format);
VkSampleCountFlagBits toVulkanSampleCount(uint32_t sampleCount);

}  // namespace rhi

#pragma once

// A pipeline layout: the set layouts of its descriptor-set descriptions, in
// order, and its push-constant ranges.

#include <volk.h>

#include <vector>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;

class RenderPipelineLayout {
public:
    RenderPipelineLayout(RenderDevice* device, const RenderPipelineLayoutDesc& desc);
    ~RenderPipelineLayout();
    RenderPipelineLayout(const RenderPipelineLayout&) = delete;
    RenderPipelineLayout& operator=(const RenderPipelineLayout&) = delete;

    bool valid() const { return layout_ != VK_NULL_HANDLE; }
    const std::vector<RenderPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    VkPipelineLayout vk() const { return layout_; }

private:
    RenderDevice* device_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayout> setLayouts_;
    std::vector<RenderPushConstantRange> pushConstantRanges_;
};

VkShaderStageFlags toVulkanShaderStages(uint32_t stageFlags);

}  // namespace rhi

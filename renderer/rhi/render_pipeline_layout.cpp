#include "renderer/rhi/render_pipeline_layout.h"

#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

VkShaderStageFlags toVulkanShaderStages(uint32_t stageFlags) {
    VkShaderStageFlags stages = 0;
    if (stageFlags & RenderShaderStageFlag::VERTEX) {
        stages |= VK_SHADER_STAGE_VERTEX_BIT;
    }
    if (stageFlags & RenderShaderStageFlag::GEOMETRY) {
        stages |= VK_SHADER_STAGE_GEOMETRY_BIT;
    }
    if (stageFlags & RenderShaderStageFlag::PIXEL) {
        stages |= VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    if (stageFlags & RenderShaderStageFlag::COMPUTE) {
        stages |= VK_SHADER_STAGE_COMPUTE_BIT;
    }
    return stages;
}

RenderPipelineLayout::RenderPipelineLayout(RenderDevice* device, const RenderPipelineLayoutDesc& desc)
    : device_(device),
      pushConstantRanges_(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount) {
    for (uint32_t i = 0; i < desc.descriptorSetDescsCount; ++i) {
        VkDescriptorSetLayout setLayout = createDescriptorSetLayout(device, desc.descriptorSetDescs[i]);
        if (setLayout == VK_NULL_HANDLE) {
            return;
        }
        setLayouts_.push_back(setLayout);
    }
    std::vector<VkPushConstantRange> ranges;
    for (const RenderPushConstantRange& range : pushConstantRanges_) {
        ranges.push_back({toVulkanShaderStages(range.stageFlags), range.offset, range.size});
    }
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<uint32_t>(setLayouts_.size());
    info.pSetLayouts = setLayouts_.data();
    info.pushConstantRangeCount = static_cast<uint32_t>(ranges.size());
    info.pPushConstantRanges = ranges.data();
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (vulkanSucceeded(vkCreatePipelineLayout(device->vk(), &info, nullptr, &layout), "vkCreatePipelineLayout")) {
        layout_ = layout;
    }
}

RenderPipelineLayout::~RenderPipelineLayout() {
    if (layout_ != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(device_->vk(), layout_, nullptr);
    }
    for (VkDescriptorSetLayout setLayout : setLayouts_) {
        vkDestroyDescriptorSetLayout(device_->vk(), setLayout, nullptr);
    }
}

}  // namespace rhi

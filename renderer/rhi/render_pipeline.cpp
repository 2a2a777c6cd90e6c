#include "renderer/rhi/render_pipeline.h"

#include <cstdio>
#include <vector>

#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

// The specialisation info of a list of 32-bit constants; keeps the entries.
struct Specialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> values;
    VkSpecializationInfo info{};

    Specialization(const RenderSpecConstant* constants, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            entries.push_back({constants[i].index, static_cast<uint32_t>(i * sizeof(uint32_t)), sizeof(uint32_t)});
            values.push_back(constants[i].value);
        }
        info.mapEntryCount = count;
        info.pMapEntries = entries.data();
        info.dataSize = values.size() * sizeof(uint32_t);
        info.pData = values.data();
    }
    const VkSpecializationInfo* get() const { return entries.empty() ? nullptr : &info; }
};

VkPrimitiveTopology toVulkanTopology(RenderPrimitiveTopology topology) {
    switch (topology) {
        case RenderPrimitiveTopology::POINT_LIST:
            return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case RenderPrimitiveTopology::LINE_LIST:
            return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case RenderPrimitiveTopology::LINE_STRIP:
            return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case RenderPrimitiveTopology::TRIANGLE_LIST:
            return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case RenderPrimitiveTopology::TRIANGLE_STRIP:
            return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkCompareOp toVulkanCompare(RenderComparisonFunction function) {
    // Both enumerations list the comparisons in the same order.
    return static_cast<VkCompareOp>(function);
}

VkBlendFactor toVulkanBlend(RenderBlend blend) {
    switch (blend) {
        case RenderBlend::ZERO:
            return VK_BLEND_FACTOR_ZERO;
        case RenderBlend::ONE:
            return VK_BLEND_FACTOR_ONE;
        case RenderBlend::SRC_COLOR:
            return VK_BLEND_FACTOR_SRC_COLOR;
        case RenderBlend::INV_SRC_COLOR:
            return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case RenderBlend::SRC_ALPHA:
            return VK_BLEND_FACTOR_SRC_ALPHA;
        case RenderBlend::INV_SRC_ALPHA:
            return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case RenderBlend::DEST_ALPHA:
            return VK_BLEND_FACTOR_DST_ALPHA;
        case RenderBlend::INV_DEST_ALPHA:
            return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case RenderBlend::DEST_COLOR:
            return VK_BLEND_FACTOR_DST_COLOR;
        case RenderBlend::INV_DEST_COLOR:
            return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case RenderBlend::SRC1_COLOR:
            return VK_BLEND_FACTOR_SRC1_COLOR;
        case RenderBlend::INV_SRC1_COLOR:
            return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
        case RenderBlend::SRC1_ALPHA:
            return VK_BLEND_FACTOR_SRC1_ALPHA;
        case RenderBlend::INV_SRC1_ALPHA:
            return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp toVulkanBlendOp(RenderBlendOperation operation) {
    switch (operation) {
        case RenderBlendOperation::ADD:
            return VK_BLEND_OP_ADD;
        case RenderBlendOperation::SUBTRACT:
            return VK_BLEND_OP_SUBTRACT;
        case RenderBlendOperation::REV_SUBTRACT:
            return VK_BLEND_OP_REVERSE_SUBTRACT;
        case RenderBlendOperation::MIN:
            return VK_BLEND_OP_MIN;
        case RenderBlendOperation::MAX:
            return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

}  // namespace

RenderPipeline::RenderPipeline(RenderDevice* device, const RenderComputePipelineDesc& desc)
    : device_(device), type_(Type::COMPUTE) {
    if (desc.pipelineLayout == nullptr || desc.computeShader == nullptr) {
        Kiln::logMessage("A compute pipeline needs a layout and a shader.\n");
        return;
    }
    const Specialization specialization(desc.specConstants, desc.specConstantsCount);
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = desc.computeShader->vk();
    info.stage.pName = desc.computeShader->entryPointName().c_str();
    info.stage.pSpecializationInfo = specialization.get();
    info.layout = desc.pipelineLayout->vk();
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vulkanSucceeded(vkCreateComputePipelines(device->vk(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
                        "vkCreateComputePipelines")) {
        pipeline_ = pipeline;
    }
}

RenderPipeline::RenderPipeline(RenderDevice* device, const RenderGraphicsPipelineDesc& desc)
    : device_(device), type_(Type::GRAPHICS) {
    if (desc.pipelineLayout == nullptr || desc.vertexShader == nullptr) {
        Kiln::logMessage("A graphics pipeline needs a layout and a vertex shader.\n");
        return;
    }
    if (desc.renderTargetCount > kRenderMaxColorTargets) {
        Kiln::logMessage("A graphics pipeline has at most %u render targets.\n", kRenderMaxColorTargets);
        return;
    }
    const Specialization specialization(desc.specConstants, desc.specConstantsCount);
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    auto addStage = [&](const RenderShader* shader, VkShaderStageFlagBits stage) {
        if (shader == nullptr) {
            return;
        }
        VkPipelineShaderStageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage = stage;
        info.module = shader->vk();
        info.pName = shader->entryPointName().c_str();
        info.pSpecializationInfo = specialization.get();
        stages.push_back(info);
    };
    addStage(desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT);
    addStage(desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT);
    addStage(desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT);

    std::vector<VkVertexInputBindingDescription> bindings;
    for (uint32_t i = 0; i < desc.inputSlotsCount; ++i) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        bindings.push_back({slot.index, slot.stride,
                            slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA
                                ? VK_VERTEX_INPUT_RATE_INSTANCE
                                : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (uint32_t i = 0; i < desc.inputElementsCount; ++i) {
        const RenderInputElement& element = desc.inputElements[i];
        attributes.push_back(
            {element.location, element.slotIndex, toVulkanFormat(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{};
    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    inputAssembly.topology = toVulkanTopology(desc.primitiveTopology);

    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.depthClampEnable = desc.depthClipEnabled ? VK_FALSE : VK_TRUE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = desc.cullMode == RenderCullMode::FRONT  ? VK_CULL_MODE_FRONT_BIT
                      : desc.cullMode == RenderCullMode::BACK ? VK_CULL_MODE_BACK_BIT
                                                              : VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;

    const uint32_t sampleCount = desc.multisampling.sampleCount > 0 ? desc.multisampling.sampleCount : 1;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = toVulkanSampleCount(sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled ? VK_TRUE : VK_FALSE;
    // Programmable positions are in sixteenths of a pixel around its centre.
    std::vector<VkSampleLocationEXT> locations;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocations{};
    if (desc.multisampling.sampleLocationsEnabled && device->getCapabilities().sampleLocations && sampleCount > 1) {
        for (uint32_t i = 0; i < sampleCount && i < 16; ++i) {
            locations.push_back({(desc.multisampling.sampleLocations[i].x + 8) / 16.0f,
                                 (desc.multisampling.sampleLocations[i].y + 8) / 16.0f});
        }
        sampleLocations.sType = VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT;
        sampleLocations.sampleLocationsEnable = VK_TRUE;
        sampleLocations.sampleLocationsInfo.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT;
        sampleLocations.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
        sampleLocations.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocations.sampleLocationsInfo.sampleLocationsCount = static_cast<uint32_t>(locations.size());
        sampleLocations.sampleLocationsInfo.pSampleLocations = locations.data();
        multisample.pNext = &sampleLocations;
    }

    VkPipelineDepthStencilStateCreateInfo depthStencil{};
    depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depthStencil.depthTestEnable = desc.depthEnabled ? VK_TRUE : VK_FALSE;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled ? VK_TRUE : VK_FALSE;
    depthStencil.depthCompareOp = toVulkanCompare(desc.depthFunction);

    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> colorFormats;
    for (uint32_t i = 0; i < desc.renderTargetCount; ++i) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state{};
        state.blendEnable = blend.blendEnabled ? VK_TRUE : VK_FALSE;
        state.srcColorBlendFactor = toVulkanBlend(blend.srcBlend);
        state.dstColorBlendFactor = toVulkanBlend(blend.dstBlend);
        state.colorBlendOp = toVulkanBlendOp(blend.blendOp);
        state.srcAlphaBlendFactor = toVulkanBlend(blend.srcBlendAlpha);
        state.dstAlphaBlendFactor = toVulkanBlend(blend.dstBlendAlpha);
        state.alphaBlendOp = toVulkanBlendOp(blend.blendOpAlpha);
        state.colorWriteMask = blend.renderTargetWriteMask;  // same bit order as Vulkan's
        blends.push_back(state);
        colorFormats.push_back(toVulkanFormat(desc.renderTargetFormat[i]));
    }
    VkPipelineColorBlendStateCreateInfo colorBlend{};
    colorBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colorBlend.attachmentCount = static_cast<uint32_t>(blends.size());
    colorBlend.pAttachments = blends.data();

    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    VkPipelineRenderingCreateInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.colorAttachmentCount = static_cast<uint32_t>(colorFormats.size());
    rendering.pColorAttachmentFormats = colorFormats.data();
    rendering.depthAttachmentFormat =
        desc.depthTargetFormat != RenderFormat::UNKNOWN ? toVulkanFormat(desc.depthTargetFormat) : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.pNext = &rendering;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = desc.pipelineLayout->vk();
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vulkanSucceeded(vkCreateGraphicsPipelines(device->vk(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
                        "vkCreateGraphicsPipelines")) {
        pipeline_ = pipeline;
    }
}

RenderPipeline::~RenderPipeline() {
    if (pipeline_ != VK_NULL_HANDLE) {
        vkDestroyPipeline(device_->vk(), pipeline_, nullptr);
    }
}

}  // namespace rhi

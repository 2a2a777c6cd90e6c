#pragma once

// Compute and graphics pipelines. Graphics pipelines render with dynamic
// rendering into attachments of the formats they declare; viewport and
// scissor are set on the command list.

#include <volk.h>

#include <cstdint>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;
class RenderPipelineLayout;
class RenderShader;

struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    const RenderSpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
    // The group size the shader declares; SPIR-V fixes it in the module.
    uint32_t threadGroupSizeX = 1;
    uint32_t threadGroupSizeY = 1;
    uint32_t threadGroupSizeZ = 1;
};

struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    const RenderSpecConstant* specConstants = nullptr;  // for every stage
    uint32_t specConstantsCount = 0;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    bool depthClipEnabled = true;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    uint32_t renderTargetCount = 0;
    RenderFormat renderTargetFormat[kRenderMaxColorTargets] = {};
    RenderBlendDesc renderTargetBlend[kRenderMaxColorTargets] = {};
    bool alphaToCoverageEnabled = false;
    RenderMultisampling multisampling;
    const RenderInputSlot* inputSlots = nullptr;
    uint32_t inputSlotsCount = 0;
    const RenderInputElement* inputElements = nullptr;
    uint32_t inputElementsCount = 0;
};

class RenderPipeline {
public:
    enum class Type { COMPUTE, GRAPHICS };

    RenderPipeline(RenderDevice* device, const RenderComputePipelineDesc& desc);
    RenderPipeline(RenderDevice* device, const RenderGraphicsPipelineDesc& desc);
    ~RenderPipeline();
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    bool valid() const { return pipeline_ != VK_NULL_HANDLE; }
    Type type() const { return type_; }
    VkPipeline vk() const { return pipeline_; }

private:
    RenderDevice* device_;
    Type type_;
    VkPipeline pipeline_ = VK_NULL_HANDLE;
};

}  // namespace rhi

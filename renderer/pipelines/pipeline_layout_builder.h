#pragma once

// Collects the push-constant ranges and descriptor-set layouts of one
// pipeline layout. Each added set's ranges and immutable-sampler lists are
// copied, so the builder's description stays valid after the set is gone;
// `end` points the description at the copies.

#include <cstdint>
#include <deque>
#include <vector>

#include "renderer/pipelines/descriptor_set_builder.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

class PipelineLayoutBuilder {
public:
    // isLocal and allowInputLayout are kept for the interfaces that use them;
    // Vulkan layouts have neither.
    void begin(bool isLocal = false, bool allowInputLayout = false);
    // Binding and set are those of interfaces with root parameters; Vulkan
    // ranges are placed by offset alone.
    void addPushConstant(uint32_t binding, uint32_t set, uint32_t offset, uint32_t size, uint32_t stageFlags);
    void addDescriptorSet(const rhi::RenderDescriptorSetDesc& desc);
    void addDescriptorSet(const DescriptorSetBuilder& set) { addDescriptorSet(set.setDesc()); }
    void end();

    const rhi::RenderPipelineLayoutDesc& desc() const { return desc_; }
    bool isLocal() const { return isLocal_; }
    bool allowInputLayout() const { return allowInputLayout_; }

private:
    struct CopiedSet {
        std::vector<rhi::RenderDescriptorRange> ranges;
        std::vector<std::vector<const rhi::RenderSampler*>> samplers;  // one list per range
        bool boundless = false;
        uint32_t boundlessCount = 0;
    };

    bool isLocal_ = false;
    bool allowInputLayout_ = false;
    std::vector<rhi::RenderPushConstantRange> pushConstants_;
    std::deque<CopiedSet> sets_;
    std::vector<rhi::RenderDescriptorSetDesc> setDescs_;
    rhi::RenderPipelineLayoutDesc desc_;
};

}  // namespace Kiln

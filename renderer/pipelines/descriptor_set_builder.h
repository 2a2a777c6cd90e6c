#pragma once

// Declares a descriptor-set layout range by range and, with a device, creates
// the set. Each add returns the descriptor index of its binding: the number
// of descriptors declared before it, which the set's writes take.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

class DescriptorSetBuilder {
public:
    DescriptorSetBuilder() = default;
    virtual ~DescriptorSetBuilder() = default;
    DescriptorSetBuilder(const DescriptorSetBuilder&) = delete;
    DescriptorSetBuilder& operator=(const DescriptorSetBuilder&) = delete;

    void begin();
    uint32_t addConstantBuffer(uint32_t binding);
    uint32_t addFormattedBuffer(uint32_t binding);
    uint32_t addReadWriteFormattedBuffer(uint32_t binding);
    uint32_t addTexture(uint32_t binding, uint32_t count = 1);
    uint32_t addReadWriteTexture(uint32_t binding, uint32_t count = 1);
    uint32_t addImmutableSampler(uint32_t binding, const rhi::RenderSampler* sampler);
    uint32_t addStructuredBuffer(uint32_t binding);
    uint32_t addReadWriteStructuredBuffer(uint32_t binding);
    uint32_t addByteAddressBuffer(uint32_t binding);
    uint32_t addReadWriteByteAddressBuffer(uint32_t binding);
    uint32_t addAccelerationStructure(uint32_t binding);
    // Completes the description; with a device the set is created from it,
    // replacing an earlier one.
    void end(bool boundless = false, uint32_t boundlessCount = 0, rhi::RenderDevice* device = nullptr);

    void setBuffer(uint32_t descriptorIndex, const rhi::RenderBuffer* buffer, uint64_t bufferSize = 0,
                   const rhi::RenderBufferStructuredView* structuredView = nullptr,
                   const rhi::RenderBufferFormattedView* formattedView = nullptr);

    const rhi::RenderDescriptorSetDesc& setDesc() const { return setDesc_; }
    const std::vector<rhi::RenderDescriptorRange>& ranges() const { return ranges_; }
    bool isOpen() const { return open_; }
    uint32_t descriptorCount() const { return descriptorCount_; }
    rhi::RenderDescriptorSet* get() const { return descriptorSet_.get(); }

private:
    uint32_t add(rhi::RenderDescriptorRangeType type, uint32_t binding, uint32_t count,
                 const rhi::RenderSampler* const* samplers = nullptr);

    // A deque, so that each sampler pointer stays where it is while more are added.
    std::deque<const rhi::RenderSampler*> samplerPointers_;
    std::vector<rhi::RenderDescriptorRange> ranges_;
    rhi::RenderDescriptorSetDesc setDesc_;
    bool open_ = false;
    uint32_t descriptorCount_ = 0;
    std::unique_ptr<rhi::RenderDescriptorSet> descriptorSet_;
};

}  // namespace Kiln

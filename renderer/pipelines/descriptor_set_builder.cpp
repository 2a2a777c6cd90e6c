#include "renderer/pipelines/descriptor_set_builder.h"

namespace Kiln {

using rhi::RenderDescriptorRangeType;

void DescriptorSetBuilder::begin() {
    ranges_.clear();
    samplerPointers_.clear();
    descriptorCount_ = 0;
    open_ = true;
}

uint32_t DescriptorSetBuilder::add(RenderDescriptorRangeType type, uint32_t binding, uint32_t count,
                                   const rhi::RenderSampler* const* samplers) {
    const uint32_t index = descriptorCount_;
    ranges_.push_back({type, count, binding, samplers});
    descriptorCount_ += count;
    return index;
}

uint32_t DescriptorSetBuilder::addConstantBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::CONSTANT_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addFormattedBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::FORMATTED_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addReadWriteFormattedBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addTexture(uint32_t binding, uint32_t count) {
    return add(RenderDescriptorRangeType::TEXTURE, binding, count);
}
uint32_t DescriptorSetBuilder::addReadWriteTexture(uint32_t binding, uint32_t count) {
    return add(RenderDescriptorRangeType::READ_WRITE_TEXTURE, binding, count);
}
uint32_t DescriptorSetBuilder::addImmutableSampler(uint32_t binding, const rhi::RenderSampler* sampler) {
    samplerPointers_.push_back(sampler);
    return add(RenderDescriptorRangeType::SAMPLER, binding, 1, &samplerPointers_.back());
}
uint32_t DescriptorSetBuilder::addStructuredBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::STRUCTURED_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addReadWriteStructuredBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addByteAddressBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addReadWriteByteAddressBuffer(uint32_t binding) {
    return add(RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER, binding, 1);
}
uint32_t DescriptorSetBuilder::addAccelerationStructure(uint32_t binding) {
    return add(RenderDescriptorRangeType::ACCELERATION_STRUCTURE, binding, 1);
}

void DescriptorSetBuilder::end(bool boundless, uint32_t boundlessCount, rhi::RenderDevice* device) {
    setDesc_.descriptorRanges = ranges_.data();
    setDesc_.descriptorRangesCount = static_cast<uint32_t>(ranges_.size());
    setDesc_.lastRangeIsBoundless = boundless;
    setDesc_.boundlessRangeSize = boundlessCount;
    open_ = false;
    if (device != nullptr) {
        descriptorSet_ = device->createDescriptorSet(setDesc_);
    }
}

void DescriptorSetBuilder::setBuffer(uint32_t descriptorIndex, const rhi::RenderBuffer* buffer, uint64_t bufferSize,
                                     const rhi::RenderBufferStructuredView* structuredView,
                                     const rhi::RenderBufferFormattedView* formattedView) {
    descriptorSet_->setBuffer(descriptorIndex, buffer, bufferSize, structuredView, formattedView);
}

}  // namespace Kiln

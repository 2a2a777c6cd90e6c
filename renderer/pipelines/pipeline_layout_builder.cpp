#include "renderer/pipelines/pipeline_layout_builder.h"

namespace Kiln {

void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    isLocal_ = isLocal;
    allowInputLayout_ = allowInputLayout;
    pushConstants_.clear();
    sets_.clear();
    setDescs_.clear();
    desc_ = {};
}

void PipelineLayoutBuilder::addPushConstant(uint32_t, uint32_t, uint32_t offset, uint32_t size, uint32_t stageFlags) {
    pushConstants_.push_back({offset, size, stageFlags});
}

void PipelineLayoutBuilder::addDescriptorSet(const rhi::RenderDescriptorSetDesc& desc) {
    CopiedSet& set = sets_.emplace_back();
    set.ranges.assign(desc.descriptorRanges, desc.descriptorRanges + desc.descriptorRangesCount);
    set.samplers.resize(set.ranges.size());
    for (size_t i = 0; i < set.ranges.size(); ++i) {
        const rhi::RenderDescriptorRange& range = set.ranges[i];
        if (range.immutableSampler != nullptr) {
            set.samplers[i].assign(range.immutableSampler, range.immutableSampler + range.count);
        }
    }
    set.boundless = desc.lastRangeIsBoundless;
    set.boundlessCount = desc.boundlessRangeSize;
}

void PipelineLayoutBuilder::end() {
    setDescs_.clear();
    for (CopiedSet& set : sets_) {
        for (size_t i = 0; i < set.ranges.size(); ++i) {
            set.ranges[i].immutableSampler = set.samplers[i].empty() ? nullptr : set.samplers[i].data();
        }
        setDescs_.push_back(
            {set.ranges.data(), static_cast<uint32_t>(set.ranges.size()), set.boundless, set.boundlessCount});
    }
    desc_.pushConstantRanges = pushConstants_.data();
    desc_.pushConstantRangesCount = static_cast<uint32_t>(pushConstants_.size());
    desc_.descriptorSetDescs = setDescs_.data();
    desc_.descriptorSetDescsCount = static_cast<uint32_t>(setDescs_.size());
}

}  // namespace Kiln

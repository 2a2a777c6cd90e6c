#include "renderer/rhi/render_descriptor_set.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/events/fatal_event.h"
#include "renderer/base/log.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

bool boundlessRange(const RenderDescriptorSetDesc& desc, uint32_t rangeIndex) {
    return desc.lastRangeIsBoundless && rangeIndex + 1 == desc.descriptorRangesCount;
}

// The range's count as allocated: the boundless range takes its allocated
// size (at least one), bounded by its declared count.
uint32_t allocatedCount(const RenderDescriptorSetDesc& desc, uint32_t rangeIndex) {
    const RenderDescriptorRange& range = desc.descriptorRanges[rangeIndex];
    if (!boundlessRange(desc, rangeIndex)) {
        return range.count;
    }
    return std::min(range.count, std::max(desc.boundlessRangeSize, 1u));
}

}  // namespace

VkDescriptorType toVulkanDescriptorType(RenderDescriptorRangeType type) {
    switch (type) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER:
            return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        case RenderDescriptorRangeType::FORMATTED_BUFFER:
            return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
            return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
        case RenderDescriptorRangeType::TEXTURE:
            return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
            return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case RenderDescriptorRangeType::SAMPLER:
            return VK_DESCRIPTOR_TYPE_SAMPLER;
        case RenderDescriptorRangeType::STRUCTURED_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case RenderDescriptorRangeType::ACCELERATION_STRUCTURE:
            return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
        case RenderDescriptorRangeType::UNKNOWN:
            break;
    }
    return VK_DESCRIPTOR_TYPE_MAX_ENUM;
}

VkDescriptorSetLayout createDescriptorSetLayout(RenderDevice* device, const RenderDescriptorSetDesc& desc) {
    const bool indexing = device->getCapabilities().descriptorIndexing;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> flags;
    std::vector<std::vector<VkSampler>> samplers(desc.descriptorRangesCount);
    for (uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        if (range.type == RenderDescriptorRangeType::ACCELERATION_STRUCTURE) {
            qv::not_built("acceleration_structure_descriptors");
        }
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = range.binding;
        binding.descriptorType = toVulkanDescriptorType(range.type);
        binding.descriptorCount = range.count;
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (binding.descriptorType == VK_DESCRIPTOR_TYPE_MAX_ENUM) {
            Kiln::logMessage("Unknown descriptor range type %u.\n", static_cast<unsigned>(range.type));
            return VK_NULL_HANDLE;
        }
        if (range.type == RenderDescriptorRangeType::SAMPLER && range.immutableSampler != nullptr) {
            for (uint32_t j = 0; j < range.count; ++j) {
                if (range.immutableSampler[j] == nullptr) {
                    Kiln::logMessage("Immutable sampler %u of binding %u is missing.\n", j, range.binding);
                    return VK_NULL_HANDLE;
                }
                samplers[i].push_back(range.immutableSampler[j]->vk());
            }
            binding.pImmutableSamplers = samplers[i].data();
        }
        VkDescriptorBindingFlags bindingFlags = 0;
        if (boundlessRange(desc, i)) {
            if (indexing) {
                bindingFlags =
                    VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT;
            } else {
                binding.descriptorCount = allocatedCount(desc, i);
            }
        }
        bindings.push_back(binding);
        flags.push_back(bindingFlags);
    }
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{};
    flagsInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO;
    flagsInfo.bindingCount = static_cast<uint32_t>(flags.size());
    flagsInfo.pBindingFlags = flags.data();
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.pNext = indexing ? &flagsInfo : nullptr;
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    if (!vulkanSucceeded(vkCreateDescriptorSetLayout(device->vk(), &info, nullptr, &layout),
                         "vkCreateDescriptorSetLayout")) {
        return VK_NULL_HANDLE;
    }
    return layout;
}

RenderDescriptorSet::RenderDescriptorSet(RenderDevice* device, const RenderDescriptorSetDesc& desc) : device_(device) {
    layout_ = createDescriptorSetLayout(device, desc);
    if (layout_ == VK_NULL_HANDLE) {
        return;
    }
    const bool indexing = device->getCapabilities().descriptorIndexing;
    std::map<VkDescriptorType, uint32_t> typeCounts;
    uint32_t variableCount = 0;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        const uint32_t count = allocatedCount(desc, i);
        if (boundlessRange(desc, i)) {
            variableCount = count;
        }
        typeCounts[toVulkanDescriptorType(range.type)] += count;
        for (uint32_t j = 0; j < count; ++j) {
            descriptorBindings_.push_back({range.binding, j, range.type});
        }
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : typeCounts) {
        sizes.push_back({type, count});
    }
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    if (!vulkanSucceeded(vkCreateDescriptorPool(device->vk(), &poolInfo, nullptr, &pool_), "vkCreateDescriptorPool")) {
        pool_ = VK_NULL_HANDLE;
        return;
    }
    VkDescriptorSetVariableDescriptorCountAllocateInfo variableInfo{};
    variableInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO;
    variableInfo.descriptorSetCount = 1;
    variableInfo.pDescriptorCounts = &variableCount;
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.pNext = indexing && desc.lastRangeIsBoundless ? &variableInfo : nullptr;
    info.descriptorPool = pool_;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout_;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vulkanSucceeded(vkAllocateDescriptorSets(device->vk(), &info, &set), "vkAllocateDescriptorSets")) {
        set_ = set;
    }
    ownedViews_.assign(descriptorBindings_.size(), VK_NULL_HANDLE);
    written_.assign(descriptorBindings_.size(), Written{});
}

RenderDescriptorSet::~RenderDescriptorSet() {
    for (VkImageView view : ownedViews_) {
        if (view != VK_NULL_HANDLE) {
            vkDestroyImageView(device_->vk(), view, nullptr);
        }
    }
    if (pool_ != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(device_->vk(), pool_, nullptr);
    }
    if (layout_ != VK_NULL_HANDLE) {
        vkDestroyDescriptorSetLayout(device_->vk(), layout_, nullptr);
    }
}

bool RenderDescriptorSet::slot(uint32_t descriptorIndex, Slot& out) const {
    if (descriptorIndex >= descriptorBindings_.size()) {
        Kiln::logMessage("Descriptor index %u is outside the set of %zu descriptors.\n", descriptorIndex,
                         descriptorBindings_.size());
        return false;
    }
    out = descriptorBindings_[descriptorIndex];
    return true;
}

VkWriteDescriptorSet RenderDescriptorSet::writeFor(const Slot& target, VkDescriptorType type) const {
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set_;
    write.dstBinding = target.binding;
    write.dstArrayElement = target.arrayElement;
    write.descriptorCount = 1;
    write.descriptorType = type;
    return write;
}

void RenderDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                    const RenderBufferStructuredView* structuredView,
                                    const RenderBufferFormattedView* formattedView) {
    Slot target{};
    if (!slot(descriptorIndex, target)) {
        return;
    }
    VkWriteDescriptorSet write = writeFor(target, toVulkanDescriptorType(target.type));
    VkDescriptorBufferInfo bufferInfo{};
    VkBufferView texelView = VK_NULL_HANDLE;
    Written held;
    if (write.descriptorType == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER ||
        write.descriptorType == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER) {
        if (formattedView == nullptr) {
            Kiln::logMessage("A formatted buffer descriptor needs a formatted view.\n");
            return;
        }
        texelView = formattedView->vk();
        write.pTexelBufferView = &texelView;
        held.object = formattedView->serial();
    } else {
        bufferInfo.buffer = buffer->vk();
        bufferInfo.offset = 0;
        bufferInfo.range = bufferSize > 0 ? bufferSize : VK_WHOLE_SIZE;
        if (structuredView != nullptr) {
            bufferInfo.offset = structuredView->firstElement * structuredView->structureByteStride;
        }
        write.pBufferInfo = &bufferInfo;
        held = {buffer->serial(), bufferInfo.offset, bufferInfo.range};
    }
    if (written_[descriptorIndex] == held) {
        return;
    }
    vkUpdateDescriptorSets(device_->vk(), 1, &write, 0, nullptr);
    ++driverWrites_;
    written_[descriptorIndex] = held;
}

void RenderDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout textureLayout, const RenderTextureView* textureView) {
    Slot target{};
    if (!slot(descriptorIndex, target)) {
        return;
    }
    // The same view (or, without one, the same texture: the view owned for
    // it stays) in the same layout is held already.
    const Written held{textureView != nullptr ? textureView->serial() : texture != nullptr ? texture->serial() : 0,
                       static_cast<uint64_t>(textureLayout), 0};
    if (held.object != 0 && written_[descriptorIndex] == held) {
        return;
    }
    VkImageView view = VK_NULL_HANDLE;
    if (textureView != nullptr) {
        view = textureView->vk();
    } else if (texture != nullptr) {
        // A view of the whole first subresource, owned by the set until the
        // descriptor is written again.
        VkImageViewCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        info.image = texture->vk();
        info.viewType = VK_IMAGE_VIEW_TYPE_2D;
        info.format = toVulkanFormat(texture->desc().format);
        info.subresourceRange.aspectMask = texture->aspect() & ~VK_IMAGE_ASPECT_STENCIL_BIT;
        info.subresourceRange.levelCount = 1;
        info.subresourceRange.layerCount = 1;
        if (!vulkanSucceeded(vkCreateImageView(device_->vk(), &info, nullptr, &view), "vkCreateImageView")) {
            return;
        }
    }
    if (ownedViews_[descriptorIndex] != VK_NULL_HANDLE) {
        vkDestroyImageView(device_->vk(), ownedViews_[descriptorIndex], nullptr);
    }
    ownedViews_[descriptorIndex] = textureView == nullptr ? view : VK_NULL_HANDLE;
    if (view == VK_NULL_HANDLE) {
        written_[descriptorIndex] = {};
        return;  // a null texture leaves the descriptor unwritten
    }
    VkDescriptorImageInfo imageInfo{};
    imageInfo.imageView = view;
    imageInfo.imageLayout = toVulkanLayout(textureLayout);
    VkWriteDescriptorSet write = writeFor(target, toVulkanDescriptorType(target.type));
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->vk(), 1, &write, 0, nullptr);
    ++driverWrites_;
    written_[descriptorIndex] = held;
}

void RenderDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    Slot target{};
    if (!slot(descriptorIndex, target)) {
        return;
    }
    VkDescriptorImageInfo imageInfo{};
    imageInfo.sampler = sampler->vk();
    VkWriteDescriptorSet write = writeFor(target, VK_DESCRIPTOR_TYPE_SAMPLER);
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->vk(), 1, &write, 0, nullptr);
    ++driverWrites_;
    written_[descriptorIndex] = {};
}

}  // namespace rhi

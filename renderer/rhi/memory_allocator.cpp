#include "renderer/rhi/memory_allocator.h"

#include <algorithm>
#include <bit>

#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device) : device_(device) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties_);
    VkPhysicalDeviceProperties deviceProperties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &deviceProperties);
    nonCoherentAtomSize_ = std::max<VkDeviceSize>(1, deviceProperties.limits.nonCoherentAtomSize);
}

MemoryAllocator::~MemoryAllocator() {
    std::lock_guard lock(mutex_);
    for (auto& block : blocks_) {
        if (block->mapped != nullptr) {
            vkUnmapMemory(device_, block->memory);
        }
        vkFreeMemory(device_, block->memory, nullptr);
    }
}

int MemoryAllocator::findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required,
                                    VkMemoryPropertyFlags preferred) const {
    int best = -1;
    int bestScore = -1;
    for (uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
        const VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
        if ((typeBits & (1u << i)) == 0 || (flags & required) != required) {
            continue;
        }
        const int score = std::popcount(static_cast<uint32_t>(flags & preferred));
        if (score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

MemoryAllocator::Block* MemoryAllocator::createBlock(uint32_t memoryType, VkDeviceSize size, Kind kind,
                                                     bool dedicated) {
    VkMemoryAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (!vulkanSucceeded(vkAllocateMemory(device_, &info, nullptr, &memory), "vkAllocateMemory")) {
        return nullptr;
    }
    auto block = std::make_unique<Block>();
    block->memory = memory;
    block->size = size;
    block->memoryType = memoryType;
    block->kind = kind;
    block->dedicated = dedicated;
    if (properties_.memoryTypes[memoryType].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        if (!vulkanSucceeded(vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &block->mapped), "vkMapMemory")) {
            vkFreeMemory(device_, memory, nullptr);
            return nullptr;
        }
    }
    block->freeRanges.emplace(0, size);
    blocks_.push_back(std::move(block));
    return blocks_.back().get();
}

void MemoryAllocator::destroyBlock(Block* block) {
    if (block->mapped != nullptr) {
        vkUnmapMemory(device_, block->memory);
    }
    vkFreeMemory(device_, block->memory, nullptr);
    std::erase_if(blocks_, [block](const std::unique_ptr<Block>& entry) { return entry.get() == block; });
}

MemoryAllocator::Allocation MemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                                      VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                                                      Kind kind) {
    Allocation result;
    const int type = findMemoryType(requirements.memoryTypeBits, required, preferred);
    if (type < 0) {
        return result;
    }
    const uint32_t memoryType = static_cast<uint32_t>(type);
    const VkMemoryPropertyFlags flags = properties_.memoryTypes[memoryType].propertyFlags;
    const bool coherent =
        (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0 || (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0;
    // Non-coherent memory is flushed in whole atoms, so placements never share one.
    const VkDeviceSize alignment = std::max<VkDeviceSize>(requirements.alignment, coherent ? 1 : nonCoherentAtomSize_);
    const VkDeviceSize size =
        alignUp(std::max<VkDeviceSize>(requirements.size, 1), coherent ? 1 : nonCoherentAtomSize_);

    std::lock_guard lock(mutex_);
    Block* chosen = nullptr;
    VkDeviceSize offset = 0;
    if (size > kBlockSize / 2) {
        chosen = createBlock(memoryType, size, kind, true);
        if (chosen == nullptr) {
            return result;
        }
        offset = 0;
    } else {
        for (auto& block : blocks_) {
            if (block->dedicated || block->memoryType != memoryType || block->kind != kind) {
                continue;
            }
            for (const auto& [rangeOffset, rangeSize] : block->freeRanges) {
                const VkDeviceSize aligned = alignUp(rangeOffset, alignment);
                if (aligned + size <= rangeOffset + rangeSize) {
                    chosen = block.get();
                    offset = aligned;
                    break;
                }
            }
            if (chosen != nullptr) {
                break;
            }
        }
        if (chosen == nullptr) {
            chosen = createBlock(memoryType, kBlockSize, kind, false);
            if (chosen == nullptr) {
                return result;
            }
            offset = 0;
        }
    }

    // Carve [offset, offset + size) out of the free range that holds it.
    auto range = std::prev(chosen->freeRanges.upper_bound(offset));
    const VkDeviceSize rangeOffset = range->first;
    const VkDeviceSize rangeEnd = range->first + range->second;
    chosen->freeRanges.erase(range);
    if (offset > rangeOffset) {
        chosen->freeRanges.emplace(rangeOffset, offset - rangeOffset);
    }
    if (offset + size < rangeEnd) {
        chosen->freeRanges.emplace(offset + size, rangeEnd - (offset + size));
    }
    chosen->used += size;

    result.memory = chosen->memory;
    result.offset = offset;
    result.size = size;
    result.memoryType = memoryType;
    result.mapped = chosen->mapped == nullptr ? nullptr : static_cast<uint8_t*>(chosen->mapped) + offset;
    result.coherent = coherent;
    result.block = chosen;
    return result;
}

void MemoryAllocator::free(const Allocation& allocation) {
    if (!allocation.valid()) {
        return;
    }
    std::lock_guard lock(mutex_);
    Block* block = allocation.block;
    block->used -= allocation.size;
    if (block->used == 0) {
        destroyBlock(block);
        return;
    }
    VkDeviceSize offset = allocation.offset;
    VkDeviceSize size = allocation.size;
    auto next = block->freeRanges.lower_bound(offset);
    if (next != block->freeRanges.end() && next->first == offset + size) {
        size += next->second;
        next = block->freeRanges.erase(next);
    }
    if (next != block->freeRanges.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == offset) {
            offset = previous->first;
            size += previous->second;
            block->freeRanges.erase(previous);
        }
    }
    block->freeRanges.emplace(offset, size);
}

VkMappedMemoryRange MemoryAllocator::mappedRange(const Allocation& allocation, VkDeviceSize offset,
                                                 VkDeviceSize size) const {
    // Whole atoms inside the allocation, which is itself aligned to atoms.
    const VkDeviceSize begin = offset / nonCoherentAtomSize_ * nonCoherentAtomSize_;
    const VkDeviceSize end = std::min(allocation.size, alignUp(offset + size, nonCoherentAtomSize_));
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = allocation.memory;
    range.offset = allocation.offset + begin;
    range.size = end - begin;
    return range;
}

void MemoryAllocator::flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const {
    if (allocation.coherent || allocation.mapped == nullptr || size == 0) {
        return;
    }
    const VkMappedMemoryRange range = mappedRange(allocation, offset, size);
    vulkanSucceeded(vkFlushMappedMemoryRanges(device_, 1, &range), "vkFlushMappedMemoryRanges");
}

void MemoryAllocator::invalidate(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const {
    if (allocation.coherent || allocation.mapped == nullptr || size == 0) {
        return;
    }
    const VkMappedMemoryRange range = mappedRange(allocation, offset, size);
    vulkanSucceeded(vkInvalidateMappedMemoryRanges(device_, 1, &range), "vkInvalidateMappedMemoryRanges");
}

size_t MemoryAllocator::blockCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

VkDeviceSize MemoryAllocator::allocatedBytes() const {
    std::lock_guard lock(mutex_);
    VkDeviceSize total = 0;
    for (const auto& block : blocks_) {
        total += block->used;
    }
    return total;
}

}  // namespace rhi

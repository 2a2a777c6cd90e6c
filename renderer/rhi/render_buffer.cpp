#include "renderer/rhi/render_buffer.h"

#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

VkBufferUsageFlags usageOf(const RenderBufferDesc& desc) {
    // Every buffer can take part in copies.
    VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    const uint32_t flags = desc.flags;
    if (flags & RenderBufferFlag::VERTEX) {
        usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::INDEX) {
        usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    }
    if (flags & (RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS)) {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::CONSTANT) {
        usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::FORMATTED) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (flags & (RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS)) {
            usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
        }
    }
    if (flags & RenderBufferFlag::INDIRECT) {
        usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    }
    return usage;
}

}  // namespace

RenderBuffer::RenderBuffer(RenderDevice* device, const RenderBufferDesc& desc) : device_(device), desc_(desc) {
    if (desc.size == 0) {
        return;
    }
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = desc.size;
    info.usage = usageOf(desc);
    device->shareAcrossQueues(info);
    VkBuffer buffer = VK_NULL_HANDLE;
    if (!vulkanSucceeded(vkCreateBuffer(device->vk(), &info, nullptr, &buffer), "vkCreateBuffer")) {
        return;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device->vk(), buffer, &requirements);
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    switch (desc.heapType) {
        case RenderHeapType::DEFAULT:
            preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            break;
        case RenderHeapType::UPLOAD:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            break;
        case RenderHeapType::READBACK:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            break;
    }
    allocation_ = device->allocator().allocate(requirements, required, preferred, MemoryAllocator::Kind::LINEAR);
    if (!allocation_.valid()) {
        Kiln::logMessage("Unable to allocate %llu bytes of GPU memory for a buffer.\n",
                         static_cast<unsigned long long>(requirements.size));
        vkDestroyBuffer(device->vk(), buffer, nullptr);
        return;
    }
    if (!vulkanSucceeded(vkBindBufferMemory(device->vk(), buffer, allocation_.memory, allocation_.offset),
                         "vkBindBufferMemory")) {
        device->allocator().free(allocation_);
        allocation_ = {};
        vkDestroyBuffer(device->vk(), buffer, nullptr);
        return;
    }
    buffer_ = buffer;
}

RenderBuffer::~RenderBuffer() {
    if (buffer_ != VK_NULL_HANDLE) {
        vkDestroyBuffer(device_->vk(), buffer_, nullptr);
        device_->allocator().free(allocation_);
    }
}

void* RenderBuffer::map(RenderRange readRange) {
    // Default-heap memory may happen to be host visible, but is never mapped.
    if (allocation_.mapped == nullptr || desc_.heapType == RenderHeapType::DEFAULT) {
        return nullptr;
    }
    if (desc_.heapType == RenderHeapType::READBACK) {
        const bool whole = readRange.end <= readRange.begin;
        device_->allocator().invalidate(allocation_, whole ? 0 : readRange.begin,
                                        whole ? desc_.size : readRange.end - readRange.begin);
    }
    return allocation_.mapped;
}

void RenderBuffer::unmap(RenderRange writtenRange) {
    if (allocation_.mapped == nullptr || desc_.heapType == RenderHeapType::READBACK) {
        return;
    }
    const bool whole = writtenRange.end <= writtenRange.begin;
    device_->allocator().flush(allocation_, whole ? 0 : writtenRange.begin,
                               whole ? desc_.size : writtenRange.end - writtenRange.begin);
}

std::unique_ptr<RenderBufferFormattedView> RenderBuffer::createBufferFormattedView(RenderFormat format) {
    return validOrNull(std::make_unique<RenderBufferFormattedView>(this, format));
}

RenderBufferFormattedView::RenderBufferFormattedView(RenderBuffer* buffer, RenderFormat format)
    : buffer_(buffer), format_(format) {
    VkBufferViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    info.buffer = buffer->vk();
    info.format = toVulkanFormat(format);
    info.offset = 0;
    info.range = VK_WHOLE_SIZE;
    if (info.format == VK_FORMAT_UNDEFINED || (buffer->desc().flags & RenderBufferFlag::FORMATTED) == 0) {
        Kiln::logMessage("A formatted view needs a formatted buffer and a known format.\n");
        return;
    }
    // A view holds at most maxTexelBufferElements elements.
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(buffer->device()->physicalDevice(), &properties);
    const uint64_t elementBytes = formatBytesPerBlock(format);
    const uint64_t elements = buffer->desc().size / elementBytes;
    if (elements > properties.limits.maxTexelBufferElements) {
        info.range = uint64_t{properties.limits.maxTexelBufferElements} * elementBytes;
    }
    vulkanSucceeded(vkCreateBufferView(buffer->device()->vk(), &info, nullptr, &view_), "vkCreateBufferView");
}

RenderBufferFormattedView::~RenderBufferFormattedView() {
    if (view_ != VK_NULL_HANDLE) {
        vkDestroyBufferView(buffer_->device()->vk(), view_, nullptr);
    }
}

}  // namespace rhi

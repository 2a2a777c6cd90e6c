#pragma once

// A GPU buffer on one of the three heaps, and its formatted (typed) views.

#include <volk.h>

#include <memory>

#include "renderer/rhi/memory_allocator.h"
#include "renderer/rhi/render_object_serial.h"
#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;
class RenderBufferFormattedView;

class RenderBuffer {
public:
    RenderBuffer(RenderDevice* device, const RenderBufferDesc& desc);
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    bool valid() const { return buffer_ != VK_NULL_HANDLE; }
    const RenderBufferDesc& desc() const { return desc_; }

    // Host pointer to the whole buffer (upload and readback heaps only; null on
    // the default heap). On a readback buffer the read range is made visible
    // first (an empty range: the whole buffer).
    void* map(RenderRange readRange = {});
    // Ends a mapping; the written range (empty: the whole buffer) is made
    // visible to the device.
    void unmap(RenderRange writtenRange = {});

    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format);

    VkBuffer vk() const { return buffer_; }
    RenderDevice* device() const { return device_; }
    uint64_t serial() const { return serial_; }

private:
    const uint64_t serial_ = nextRenderObjectSerial();
    RenderDevice* device_;
    RenderBufferDesc desc_;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    MemoryAllocator::Allocation allocation_;
};

class RenderBufferFormattedView {
public:
    RenderBufferFormattedView(RenderBuffer* buffer, RenderFormat format);
    ~RenderBufferFormattedView();
    RenderBufferFormattedView(const RenderBufferFormattedView&) = delete;
    RenderBufferFormattedView& operator=(const RenderBufferFormattedView&) = delete;

    bool valid() const { return view_ != VK_NULL_HANDLE; }
    RenderFormat format() const { return format_; }
    RenderBuffer* buffer() const { return buffer_; }
    VkBufferView vk() const { return view_; }
    uint64_t serial() const { return serial_; }

private:
    const uint64_t serial_ = nextRenderObjectSerial();
    RenderBuffer* buffer_;
    RenderFormat format_;
    VkBufferView view_ = VK_NULL_HANDLE;
};

}  // namespace rhi

#pragma once

// A GPU texture with its tracked layout, and views of it.

#include <volk.h>

#include <memory>
#include <string>

#include "renderer/rhi/memory_allocator.h"
#include "renderer/rhi/render_object_serial.h"
#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;
class RenderTextureView;

class RenderTexture {
public:
    RenderTexture(RenderDevice* device, const RenderTextureDesc& desc);
    // A texture over an image another object owns (a swap-chain image).
    RenderTexture(RenderDevice* device, VkImage image, const RenderTextureDesc& desc);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    bool valid() const { return image_ != VK_NULL_HANDLE; }
    const RenderTextureDesc& desc() const { return desc_; }

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc);
    void setName(const std::string& name);

    // The layout every subresource is in once the recorded barriers have run;
    // command lists update it as they record texture barriers. It holds only
    // while the lists that use the texture are recorded one after another, in
    // the order they run: a list recorded while another one that uses the
    // texture is still open takes the layout that list leaves it in.
    RenderTextureLayout layout() const { return layout_; }
    void setLayout(RenderTextureLayout layout) { layout_ = layout; }

    VkImage vk() const { return image_; }
    VkImageAspectFlags aspect() const;
    RenderDevice* device() const { return device_; }
    uint64_t serial() const { return serial_; }

private:
    const uint64_t serial_ = nextRenderObjectSerial();
    RenderDevice* device_;
    RenderTextureDesc desc_;
    VkImage image_ = VK_NULL_HANDLE;
    MemoryAllocator::Allocation allocation_;
    RenderTextureLayout layout_ = RenderTextureLayout::UNKNOWN;
    bool ownsImage_ = true;
};

class RenderTextureView {
public:
    RenderTextureView(RenderTexture* texture, const RenderTextureViewDesc& desc);
    ~RenderTextureView();
    RenderTextureView(const RenderTextureView&) = delete;
    RenderTextureView& operator=(const RenderTextureView&) = delete;

    bool valid() const { return view_ != VK_NULL_HANDLE; }
    RenderTexture* texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }
    VkImageView vk() const { return view_; }
    uint64_t serial() const { return serial_; }

private:
    const uint64_t serial_ = nextRenderObjectSerial();
    // The view may outlive its texture (a framebuffer object over a render
    // target that was grown): it is destroyed through the device alone.
    RenderDevice* device_;
    RenderTexture* texture_;
    RenderTextureViewDesc desc_;
    VkImageView view_ = VK_NULL_HANDLE;
};

}  // namespace rhi

#include "renderer/rhi/render_texture.h"

#include <algorithm>
#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderTexture::RenderTexture(RenderDevice* device, const RenderTextureDesc& desc) : device_(device), desc_(desc) {
    const VkFormat format = toVulkanFormat(desc.format);
    if (format == VK_FORMAT_UNDEFINED) {
        Kiln::logMessage("Unknown texture format %u.\n", static_cast<unsigned>(desc.format));
        return;
    }
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    switch (desc.dimension) {
        case RenderTextureDimension::TEXTURE_1D:
            info.imageType = VK_IMAGE_TYPE_1D;
            break;
        case RenderTextureDimension::TEXTURE_2D:
            info.imageType = VK_IMAGE_TYPE_2D;
            break;
        case RenderTextureDimension::TEXTURE_3D:
            info.imageType = VK_IMAGE_TYPE_3D;
            break;
    }
    info.format = format;
    info.extent = {std::max(desc.width, 1u), std::max(desc.height, 1u), std::max(desc.depth, 1u)};
    info.mipLevels = std::max(desc.mipLevels, 1u);
    info.arrayLayers = std::max(desc.arraySize, 1u);
    info.samples = toVulkanSampleCount(desc.sampleCount);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.flags & RenderTextureFlag::RENDER_TARGET) {
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET) {
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    }
    if (desc.flags & RenderTextureFlag::STORAGE) {
        info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    if (desc.flags & RenderTextureFlag::CUBE) {
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    }
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    device->shareAcrossQueues(info);
    VkImage image = VK_NULL_HANDLE;
    if (!vulkanSucceeded(vkCreateImage(device->vk(), &info, nullptr, &image), "vkCreateImage")) {
        return;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device->vk(), image, &requirements);
    allocation_ = device->allocator().allocate(requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                               MemoryAllocator::Kind::OPTIMAL);
    if (!allocation_.valid()) {
        Kiln::logMessage("Unable to allocate %llu bytes of GPU memory for a texture.\n",
                         static_cast<unsigned long long>(requirements.size));
        vkDestroyImage(device->vk(), image, nullptr);
        return;
    }
    if (!vulkanSucceeded(vkBindImageMemory(device->vk(), image, allocation_.memory, allocation_.offset),
                         "vkBindImageMemory")) {
        device->allocator().free(allocation_);
        allocation_ = {};
        vkDestroyImage(device->vk(), image, nullptr);
        return;
    }
    image_ = image;
}

RenderTexture::RenderTexture(RenderDevice* device, VkImage image, const RenderTextureDesc& desc)
    : device_(device), desc_(desc), image_(image), ownsImage_(false) {}

RenderTexture::~RenderTexture() {
    if (image_ != VK_NULL_HANDLE && ownsImage_) {
        vkDestroyImage(device_->vk(), image_, nullptr);
        device_->allocator().free(allocation_);
    }
}

VkImageAspectFlags RenderTexture::aspect() const { return aspectOf(desc_.format); }

std::unique_ptr<RenderTextureView> RenderTexture::createTextureView(const RenderTextureViewDesc& desc) {
    return validOrNull(std::make_unique<RenderTextureView>(this, desc));
}

void RenderTexture::setName(const std::string& name) {
    // Names only exist while the debug-utils extension is loaded.
    if (vkSetDebugUtilsObjectNameEXT == nullptr || !device_->renderInterface()->validationEnabled()) {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
    info.objectType = VK_OBJECT_TYPE_IMAGE;
    info.objectHandle = reinterpret_cast<uint64_t>(image_);
    info.pObjectName = name.c_str();
    vulkanSucceeded(vkSetDebugUtilsObjectNameEXT(device_->vk(), &info), "vkSetDebugUtilsObjectNameEXT");
}

RenderTextureView::RenderTextureView(RenderTexture* texture, const RenderTextureViewDesc& desc)
    : device_(texture->device()), texture_(texture), desc_(desc) {
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = texture->vk();
    switch (desc.dimension) {
        case RenderTextureViewDimension::TEXTURE_1D:
            info.viewType = VK_IMAGE_VIEW_TYPE_1D;
            break;
        case RenderTextureViewDimension::TEXTURE_2D:
            info.viewType = VK_IMAGE_VIEW_TYPE_2D;
            break;
        case RenderTextureViewDimension::TEXTURE_3D:
            info.viewType = VK_IMAGE_VIEW_TYPE_3D;
            break;
        case RenderTextureViewDimension::TEXTURE_CUBE:
            info.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
            break;
        case RenderTextureViewDimension::TEXTURE_2D_ARRAY:
            info.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
            break;
    }
    const RenderFormat format = desc.format == RenderFormat::UNKNOWN ? texture->desc().format : desc.format;
    info.format = toVulkanFormat(format);
    info.subresourceRange.aspectMask = texture->aspect();
    info.subresourceRange.baseMipLevel = desc.mipSlice;
    info.subresourceRange.levelCount = desc.mipLevels;
    info.subresourceRange.baseArrayLayer = desc.arrayIndex;
    info.subresourceRange.layerCount = desc.arraySize;
    vulkanSucceeded(vkCreateImageView(texture->device()->vk(), &info, nullptr, &view_), "vkCreateImageView");
}

RenderTextureView::~RenderTextureView() {
    if (view_ != VK_NULL_HANDLE) {
        vkDestroyImageView(device_->vk(), view_, nullptr);
    }
}

}  // namespace rhi

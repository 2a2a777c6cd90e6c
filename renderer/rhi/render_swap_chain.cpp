#include "renderer/rhi/render_swap_chain.h"

#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

RenderFormat fromVulkanSurfaceFormat(VkFormat format) {
    switch (format) {
        case VK_FORMAT_B8G8R8A8_UNORM:
            return RenderFormat::B8G8R8A8_UNORM;
        case VK_FORMAT_R8G8B8A8_UNORM:
            return RenderFormat::R8G8B8A8_UNORM;
        case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
            return RenderFormat::R10G10B10A2_UNORM;
        case VK_FORMAT_R16G16B16A16_SFLOAT:
            return RenderFormat::R16G16B16A16_FLOAT;
        default:
            return RenderFormat::UNKNOWN;
    }
}

}  // namespace

RenderSwapChain::RenderSwapChain(RenderCommandQueue* queue, RenderWindow window, uint32_t textureCount,
                                 RenderFormat format, uint32_t maxFrameLatency)
    : queue_(queue),
      device_(queue->device()),
      window_(window),
      requestedTextureCount_(textureCount),
      requestedFormat_(format),
      maxFrameLatency_(std::max(maxFrameLatency, 1u)) {
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (SDL_Vulkan_CreateSurface(window, device_->renderInterface()->vk(), &surface) != SDL_TRUE) {
        Kiln::logMessage("Unable to create a Vulkan surface for the window: %s\n", SDL_GetError());
        return;
    }
    surface_ = surface;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(device_->physicalDevice(), queue->familyIndex(), surface_, &supported);
    if (!supported) {
        Kiln::logMessage("The queue cannot present to the window's surface.\n");
        return;
    }
    create();
}

RenderSwapChain::~RenderSwapChain() {
    releaseTextures();
    if (swapChain_ != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(device_->vk(), swapChain_, nullptr);
    }
    if (surface_ != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(device_->renderInterface()->vk(), surface_, nullptr);
    }
}

void RenderSwapChain::releaseTextures() { textures_.clear(); }

bool RenderSwapChain::create() {
    VkPhysicalDevice physicalDevice = device_->physicalDevice();
    VkSurfaceCapabilitiesKHR capabilities{};
    if (!vulkanSucceeded(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface_, &capabilities),
                         "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
        return false;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_Vulkan_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    VkExtent2D extent = capabilities.currentExtent;
    if (extent.width == UINT32_MAX) {
        extent.width = std::clamp(static_cast<uint32_t>(std::max(drawableWidth, 0)), capabilities.minImageExtent.width,
                                  capabilities.maxImageExtent.width);
        extent.height = std::clamp(static_cast<uint32_t>(std::max(drawableHeight, 0)),
                                   capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    width_ = extent.width;
    height_ = extent.height;
    outOfDate_ = false;
    if (isEmpty()) {
        return true;  // made again once the window has an area
    }

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &formatCount, formats.data());
    if (formats.empty()) {
        Kiln::logMessage("The window's surface offers no formats.\n");
        return false;
    }
    VkSurfaceFormatKHR chosen = formats[0];
    for (const VkSurfaceFormatKHR& candidate : formats) {
        if (candidate.format == toVulkanFormat(requestedFormat_) &&
            candidate.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            chosen = candidate;
            break;
        }
    }
    format_ = fromVulkanSurfaceFormat(chosen.format);

    uint32_t imageCount = std::max(requestedTextureCount_, capabilities.minImageCount);
    if (capabilities.maxImageCount > 0) {
        imageCount = std::min(imageCount, capabilities.maxImageCount);
    }
    VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    usage |= capabilities.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface_;
    info.minImageCount = imageCount;
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = usage;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : static_cast<VkCompositeAlphaFlagBitsKHR>(capabilities.supportedCompositeAlpha &
                                                                         -capabilities.supportedCompositeAlpha);
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;  // always offered; paced to the display
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapChain_;
    VkSwapchainKHR swapChain = VK_NULL_HANDLE;
    const VkResult result = vkCreateSwapchainKHR(device_->vk(), &info, nullptr, &swapChain);
    releaseTextures();
    if (swapChain_ != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(device_->vk(), swapChain_, nullptr);
        swapChain_ = VK_NULL_HANDLE;
    }
    if (!vulkanSucceeded(result, "vkCreateSwapchainKHR")) {
        return false;
    }
    swapChain_ = swapChain;

    uint32_t count = 0;
    vkGetSwapchainImagesKHR(device_->vk(), swapChain_, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(device_->vk(), swapChain_, &count, images.data());
    RenderTextureDesc desc;
    desc.width = width_;
    desc.height = height_;
    desc.format = format_;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    for (VkImage image : images) {
        textures_.push_back(std::make_unique<RenderTexture>(device_, image, desc));
    }
    return true;
}

bool RenderSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) {
    if (swapChain_ == VK_NULL_HANDLE) {
        return false;
    }
    const VkResult result = vkAcquireNextImageKHR(device_->vk(), swapChain_, UINT64_MAX, signalSemaphore->vk(),
                                                  VK_NULL_HANDLE, textureIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        outOfDate_ = true;
        return false;
    }
    if (result == VK_SUBOPTIMAL_KHR) {
        outOfDate_ = true;  // still usable this time
        return true;
    }
    return vulkanSucceeded(result, "vkAcquireNextImageKHR");
}

bool RenderSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                              uint32_t waitSemaphoreCount) {
    if (swapChain_ == VK_NULL_HANDLE) {
        return false;
    }
    std::vector<VkSemaphore> waits;
    for (uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        waits.push_back(waitSemaphores[i]->vk());
    }
    const uint64_t presentId = presentCount_ + 1;
    VkPresentIdKHR idInfo{};
    idInfo.sType = VK_STRUCTURE_TYPE_PRESENT_ID_KHR;
    idInfo.swapchainCount = 1;
    idInfo.pPresentIds = &presentId;
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.pNext = device_->getCapabilities().presentWait ? &idInfo : nullptr;
    info.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    info.pWaitSemaphores = waits.data();
    info.swapchainCount = 1;
    info.pSwapchains = &swapChain_;
    info.pImageIndices = &textureIndex;
    const RenderDevice::QueueSlot slot = device_->queueSlot(queue_->type());
    VkResult result;
    {
        std::lock_guard lock(*slot.mutex);
        result = vkQueuePresentKHR(slot.queue, &info);
    }
    presentCount_ = presentId;
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
        outOfDate_ = true;
        return result == VK_SUBOPTIMAL_KHR;
    }
    return vulkanSucceeded(result, "vkQueuePresentKHR");
}

void RenderSwapChain::wait() {
    if (swapChain_ == VK_NULL_HANDLE) {
        return;
    }
    if (device_->getCapabilities().presentWait) {
        if (presentCount_ > maxFrameLatency_) {
            vkWaitForPresentKHR(device_->vk(), swapChain_, presentCount_ - maxFrameLatency_, UINT64_MAX);
        }
        return;
    }
    // Without present wait the queue's work is what can be waited for.
    const RenderDevice::QueueSlot slot = device_->queueSlot(queue_->type());
    std::lock_guard lock(*slot.mutex);
    vulkanSucceeded(vkQueueWaitIdle(slot.queue), "vkQueueWaitIdle");
}

bool RenderSwapChain::needsResize() const {
    if (outOfDate_) {
        return true;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_Vulkan_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    return static_cast<uint32_t>(drawableWidth) != width_ || static_cast<uint32_t>(drawableHeight) != height_;
}

bool RenderSwapChain::resize() {
    // The old images may still be in use by the queue.
    device_->waitIdle();
    return create();
}

uint32_t RenderSwapChain::getRefreshRate() const {
    if (device_->getCapabilities().displayTiming && swapChain_ != VK_NULL_HANDLE) {
        VkRefreshCycleDurationGOOGLE duration{};
        if (vkGetRefreshCycleDurationGOOGLE(device_->vk(), swapChain_, &duration) == VK_SUCCESS &&
            duration.refreshDuration > 0) {
            return static_cast<uint32_t>((1000000000ull + duration.refreshDuration / 2) / duration.refreshDuration);
        }
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return static_cast<uint32_t>(mode.refresh_rate);
    }
    return 0;
}

}  // namespace rhi

#include "renderer/rhi/render_sync.h"

#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderCommandFence::RenderCommandFence(RenderDevice* device) : device_(device) {
    VkFenceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    vulkanSucceeded(vkCreateFence(device->vk(), &info, nullptr, &fence_), "vkCreateFence");
}

RenderCommandFence::~RenderCommandFence() {
    if (fence_ != VK_NULL_HANDLE) {
        vkDestroyFence(device_->vk(), fence_, nullptr);
    }
}

RenderCommandSemaphore::RenderCommandSemaphore(RenderDevice* device) : device_(device) {
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    vulkanSucceeded(vkCreateSemaphore(device->vk(), &info, nullptr, &semaphore_), "vkCreateSemaphore");
}

RenderCommandSemaphore::~RenderCommandSemaphore() {
    if (semaphore_ != VK_NULL_HANDLE) {
        vkDestroySemaphore(device_->vk(), semaphore_, nullptr);
    }
}

}  // namespace rhi

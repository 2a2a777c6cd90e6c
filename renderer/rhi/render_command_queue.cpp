#include "renderer/rhi/render_command_queue.h"

#include <cstdint>
#include <vector>

#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderCommandQueue::RenderCommandQueue(RenderDevice* device, RenderCommandListType type)
    : device_(device), type_(type) {
    const RenderDevice::QueueSlot slot = device->queueSlot(type);
    familyIndex_ = slot.familyIndex;
    queue_ = slot.queue;
    queueMutex_ = slot.mutex;
}

RenderCommandQueue::~RenderCommandQueue() = default;

std::unique_ptr<RenderCommandList> RenderCommandQueue::createCommandList() {
    return validOrNull(std::make_unique<RenderCommandList>(this));
}

std::unique_ptr<RenderSwapChain> RenderCommandQueue::createSwapChain(SDL_Window* window, uint32_t textureCount,
                                                                     RenderFormat format, uint32_t maxFrameLatency) {
    return validOrNull(std::make_unique<RenderSwapChain>(this, window, textureCount, format, maxFrameLatency));
}

void RenderCommandQueue::executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                                             RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore* const* signalSemaphores,
                                             uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    std::vector<VkCommandBuffer> buffers;
    for (uint32_t i = 0; i < commandListCount; ++i) {
        buffers.push_back(commandLists[i]->vk());
    }
    std::vector<VkSemaphore> waits;
    std::vector<VkPipelineStageFlags> waitStages;
    for (uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        waits.push_back(waitSemaphores[i]->vk());
        waitStages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    }
    std::vector<VkSemaphore> signals;
    for (uint32_t i = 0; i < signalSemaphoreCount; ++i) {
        signals.push_back(signalSemaphores[i]->vk());
    }
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    submit.pWaitSemaphores = waits.data();
    submit.pWaitDstStageMask = waitStages.data();
    submit.commandBufferCount = static_cast<uint32_t>(buffers.size());
    submit.pCommandBuffers = buffers.data();
    submit.signalSemaphoreCount = static_cast<uint32_t>(signals.size());
    submit.pSignalSemaphores = signals.data();
    VkFence fence = signalFence != nullptr ? signalFence->vk() : VK_NULL_HANDLE;
    std::lock_guard lock(*queueMutex_);
    if (vulkanSucceeded(vkQueueSubmit(queue_, 1, &submit, fence), "vkQueueSubmit") && signalFence != nullptr) {
        signalFence->pending.store(true);
    }
}

void RenderCommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    if (fence == nullptr || !fence->pending.load()) {
        return;  // nothing was submitted with it: there is nothing to wait for
    }
    VkFence handle = fence->vk();
    vulkanSucceeded(vkWaitForFences(device_->vk(), 1, &handle, VK_TRUE, UINT64_MAX), "vkWaitForFences");
    vulkanSucceeded(vkResetFences(device_->vk(), 1, &handle), "vkResetFences");
    fence->pending.store(false);
}

}  // namespace rhi

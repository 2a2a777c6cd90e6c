#pragma once

// The fence a queue signals when a submission has finished, and the semaphore
// that orders one submission after another on the GPU.

#include <volk.h>

#include <atomic>

namespace rhi {

class RenderDevice;

class RenderCommandFence {
public:
    explicit RenderCommandFence(RenderDevice* device);
    ~RenderCommandFence();
    RenderCommandFence(const RenderCommandFence&) = delete;
    RenderCommandFence& operator=(const RenderCommandFence&) = delete;

    bool valid() const { return fence_ != VK_NULL_HANDLE; }
    VkFence vk() const { return fence_; }

    // Set by the queue when a submission signals the fence; cleared by a wait.
    std::atomic<bool> pending{false};

private:
    RenderDevice* device_;
    VkFence fence_ = VK_NULL_HANDLE;
};

class RenderCommandSemaphore {
public:
    explicit RenderCommandSemaphore(RenderDevice* device);
    ~RenderCommandSemaphore();
    RenderCommandSemaphore(const RenderCommandSemaphore&) = delete;
    RenderCommandSemaphore& operator=(const RenderCommandSemaphore&) = delete;

    bool valid() const { return semaphore_ != VK_NULL_HANDLE; }
    VkSemaphore vk() const { return semaphore_; }

private:
    RenderDevice* device_;
    VkSemaphore semaphore_ = VK_NULL_HANDLE;
};

}  // namespace rhi

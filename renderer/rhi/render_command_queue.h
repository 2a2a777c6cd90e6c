#pragma once

// A command queue of one kind (graphics or copy). Several queues of the
// interface may stand on the same Vulkan queue; every submission takes that
// Vulkan queue's lock, so they can be used from any number of threads.

#include <SDL2/SDL.h>
#include <volk.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;
class RenderCommandList;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderSwapChain;

class RenderCommandQueue {
public:
    RenderCommandQueue(RenderDevice* device, RenderCommandListType type);
    ~RenderCommandQueue();
    RenderCommandQueue(const RenderCommandQueue&) = delete;
    RenderCommandQueue& operator=(const RenderCommandQueue&) = delete;

    bool valid() const { return queue_ != VK_NULL_HANDLE; }
    RenderCommandListType type() const { return type_; }

    std::unique_ptr<RenderCommandList> createCommandList();
    // A swap chain presented from this queue; none when the window has no
    // usable surface. The window type is SDL's.
    std::unique_ptr<RenderSwapChain> createSwapChain(SDL_Window* window, uint32_t textureCount, RenderFormat format,
                                                     uint32_t maxFrameLatency);

    // Submits the lists in order. Waits on the semaphores before they run (at
    // every stage), signals the semaphores and the fence when they are done.
    void executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores = nullptr, uint32_t waitSemaphoreCount = 0,
                             RenderCommandSemaphore* const* signalSemaphores = nullptr,
                             uint32_t signalSemaphoreCount = 0, RenderCommandFence* signalFence = nullptr);
    // Blocks until the fence's last submission has finished, then resets it.
    void waitForCommandFence(RenderCommandFence* fence);

    uint32_t familyIndex() const { return familyIndex_; }
    RenderDevice* device() const { return device_; }

private:
    RenderDevice* device_;
    RenderCommandListType type_;
    uint32_t familyIndex_ = 0;
    VkQueue queue_ = VK_NULL_HANDLE;
    std::mutex* queueMutex_ = nullptr;
};

}  // namespace rhi

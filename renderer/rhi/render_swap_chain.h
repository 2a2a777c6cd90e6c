#pragma once

// A swap chain over an SDL window's Vulkan surface, presented from one
// command queue. Its images are textures that start in an unknown layout and
// are presented from the present layout.

#include <SDL2/SDL.h>
#include <volk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderCommandQueue;
class RenderCommandSemaphore;
class RenderDevice;
class RenderTexture;

using RenderWindow = SDL_Window*;

class RenderSwapChain {
public:
    // textureCount is a wish, bounded by what the surface allows; format
    // falls back to the surface's first format when it is not offered.
    // maxFrameLatency is how many presents wait() lets stay in flight.
    RenderSwapChain(RenderCommandQueue* queue, RenderWindow window, uint32_t textureCount, RenderFormat format,
                    uint32_t maxFrameLatency);
    ~RenderSwapChain();
    RenderSwapChain(const RenderSwapChain&) = delete;
    RenderSwapChain& operator=(const RenderSwapChain&) = delete;

    bool valid() const { return surface_ != VK_NULL_HANDLE && (swapChain_ != VK_NULL_HANDLE || isEmpty()); }

    // The next image to render into; the semaphore is signalled once it may
    // be written. False when the swap chain must be resized first.
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex);
    // Presents an image after the semaphores; false when it could not be
    // presented (the swap chain then needs a resize).
    bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount);
    // Blocks until no more than maxFrameLatency presents are in flight: with
    // the device's present wait when it has one, otherwise by waiting for the
    // queue's work.
    void wait();
    // The window's drawable size differs from the images', or the surface
    // reported them out of date.
    bool needsResize() const;
    // Recreates the images at the window's drawable size; false on failure.
    bool resize();
    // The window has no area (minimised): nothing can be presented.
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    uint32_t getWidth() const { return width_; }
    uint32_t getHeight() const { return height_; }
    uint32_t getTextureCount() const { return static_cast<uint32_t>(textures_.size()); }
    RenderTexture* getTexture(uint32_t index) const { return textures_[index].get(); }
    RenderFormat getFormat() const { return format_; }
    // The queue the swap chain presents from.
    RenderCommandQueue* getQueue() const { return queue_; }
    // The display's refresh rate in hertz, 0 when unknown.
    uint32_t getRefreshRate() const;

private:
    bool create();
    void releaseTextures();

    RenderCommandQueue* queue_;
    RenderDevice* device_;
    RenderWindow window_;
    uint32_t requestedTextureCount_;
    RenderFormat requestedFormat_;
    uint32_t maxFrameLatency_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    RenderFormat format_ = RenderFormat::UNKNOWN;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<std::unique_ptr<RenderTexture>> textures_;
    bool outOfDate_ = false;
    uint64_t presentCount_ = 0;
};

}  // namespace rhi

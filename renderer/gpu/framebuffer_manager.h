// The bridge between the game's framebuffers in guest RAM and the render
// targets they are drawn into: one record per address, CPU-write detection,
// TMEM regions and tile copies.
//
// What is built so far: an empty manager; its records and operations come
// with the framebuffer tracking.
#pragma once

namespace Kiln {

class FramebufferManager {
public:
    FramebufferManager() = default;
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;
};

}  // namespace Kiln

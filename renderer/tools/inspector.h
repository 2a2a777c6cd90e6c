// The developer inspector: the renderer's own user interface, drawn over the
// presented image in developer mode. The port does not use it.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>

namespace rhi {
class RenderDevice;
class RenderSwapChain;
class RenderCommandList;
}  // namespace rhi

namespace Kiln {

class Inspector {
public:
    // graphicsAPI: 0 Direct3D 12, 1 Vulkan; window may be null.
    Inspector(rhi::RenderDevice* device, rhi::RenderSwapChain* swapChain, int32_t graphicsAPI, SDL_Window* window);
    ~Inspector() = default;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    void setIniPath(const std::filesystem::path& path);
    // True when the inspector consumed the event.
    bool handleSdlEvent(SDL_Event* event);
    void draw(rhi::RenderCommandList* commandList);
};

}  // namespace Kiln

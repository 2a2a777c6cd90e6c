// The developer inspector: the renderer's own user interface (Dear ImGui),
// drawn over the presented image in developer mode. It owns the ImGui
// context, connects it to the SDL window and to Vulkan, brackets each
// interface frame, draws the finished frame into the present command list
// and tells the application whether an input event belongs to it.
//
// Threads: the display-list thread builds frames between newFrame and
// endFrame, the present thread draws the last finished one; `frameMutex`
// keeps them apart. Input forwarding is kept apart from frame building by the
// present queue's inspector mutex, which the callers hold.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

struct ImGuiContext;

namespace rhi {
class RenderDevice;
class RenderSwapChain;
class RenderCommandList;
}  // namespace rhi

namespace Kiln {

class Inspector {
public:
    // graphicsAPI: 0 Direct3D 12 (not built: no renderer back-end), 1 Vulkan.
    // window may be null: the interface then has no platform input and takes
    // its display size from the swap chain.
    Inspector(rhi::RenderDevice* device, rhi::RenderSwapChain* swapChain, int32_t graphicsAPI, SDL_Window* window);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Where ImGui keeps its settings; until set, none are read or written.
    void setIniPath(const std::filesystem::path& path);
    // Bracket one interface frame; the caller draws its panels in between.
    void newFrame();
    void endFrame();
    // Records the last finished frame into the framebuffer the command list
    // renders into, which must be one of the swap chain's images. Before the
    // first endFrame nothing is recorded.
    void draw(rhi::RenderCommandList* commandList);
    // True when the event belongs to the interface.
    bool handleSdlEvent(SDL_Event* event);
    // Win32 messages do not exist here: always false.
    bool handleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    ImGuiContext* context() const { return imguiContext_; }

    rhi::RenderDevice* device;
    rhi::RenderSwapChain* swapChain;
    int32_t graphicsAPI;
    SDL_Window* sdlWindow;
    struct VulkanObjects;
    std::unique_ptr<VulkanObjects> vulkanObjects;
    std::mutex frameMutex;

private:
    void createVulkanBackend();
    void uploadFonts();

    ImGuiContext* imguiContext_ = nullptr;
    bool platformBackend_ = false;
    bool frameOpen_ = false;
    std::chrono::steady_clock::time_point lastFrame_{};
};

}  // namespace Kiln

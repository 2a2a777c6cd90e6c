#include "renderer/tools/inspector.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_vulkan.h>

#include <string>
#include <vector>

#include "renderer/base/log.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_overlay_pass.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/tools/debug_draw_3d.h"

namespace Kiln {

namespace {

// ImGui keeps only a pointer to the settings path, so it lives here, shared
// by every inspector.
std::string iniPath;

void checkVulkanResult(VkResult result) {
    if (result != VK_SUCCESS) {
        logMessage("ImGui Vulkan Backend failed with error code 0x%X.\n", static_cast<uint32_t>(result));
    }
}

PFN_vkVoidFunction loadVulkanFunction(const char* name, void* renderInterface) {
    return static_cast<rhi::RenderInterface*>(renderInterface)->getInstanceProcAddress(name);
}

// Makes an inspector's context current for one call and restores the previous.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

}  // namespace

// What ImGui's Vulkan back-end draws with: the overlay pass over the swap
// chain's images, with the descriptor pool of its font texture.
struct Inspector::VulkanObjects {
    std::unique_ptr<rhi::RenderOverlayPass> overlayPass;
    bool backendReady = false;
};

Inspector::Inspector(rhi::RenderDevice* device, rhi::RenderSwapChain* swapChain, int32_t graphicsAPI,
                     SDL_Window* window)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(window) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imguiContext_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imguiContext_);
    ImGui::StyleColorsDark();
    // No settings file until the application names one.
    ImGui::GetIO().IniFilename = nullptr;
    if (sdlWindow != nullptr) platformBackend_ = ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    if (graphicsAPI == 1) createVulkanBackend();
    ImGui::SetCurrentContext(previous);
}

Inspector::~Inspector() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imguiContext_);
    if (vulkanObjects != nullptr) {
        // Command lists that drew the interface may still be running.
        device->waitIdle();
        if (vulkanObjects->backendReady) ImGui_ImplVulkan_Shutdown();
        vulkanObjects.reset();
    }
    if (platformBackend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imguiContext_);
    ImGui::SetCurrentContext(previous == imguiContext_ ? nullptr : previous);
    imguiContext_ = nullptr;
}

void Inspector::createVulkanBackend() {
    rhi::RenderCommandQueue* queue = swapChain->getQueue();
    const rhi::RenderDevice::QueueSlot slot = device->queueSlot(queue->type());
    vulkanObjects = std::make_unique<VulkanObjects>();
    vulkanObjects->overlayPass = std::make_unique<rhi::RenderOverlayPass>(swapChain, 1);
    if (!vulkanObjects->overlayPass->valid()) return;

    if (!ImGui_ImplVulkan_LoadFunctions(loadVulkanFunction, device->renderInterface())) {
        logMessage("ImGui Vulkan Backend could not load its Vulkan functions.\n");
        return;
    }
    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = device->renderInterface()->vk();
    info.PhysicalDevice = device->physicalDevice();
    info.Device = device->vk();
    info.QueueFamily = slot.familyIndex;
    info.Queue = slot.queue;
    info.DescriptorPool = vulkanObjects->overlayPass->descriptorPool();
    info.MinImageCount = 2;
    info.ImageCount = 2;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.CheckVkResultFn = checkVulkanResult;
    if (!ImGui_ImplVulkan_Init(&info, vulkanObjects->overlayPass->renderPass())) {
        logMessage("ImGui Vulkan Backend could not be initialised.\n");
        return;
    }
    vulkanObjects->backendReady = true;
    uploadFonts();
}

void Inspector::uploadFonts() {
    rhi::RenderCommandQueue* queue = swapChain->getQueue();
    std::unique_ptr<rhi::RenderCommandList> list = queue->createCommandList();
    std::unique_ptr<rhi::RenderCommandFence> fence = device->createCommandFence();
    list->begin();
    const bool recorded = ImGui_ImplVulkan_CreateFontsTexture(list->vk());
    list->end();
    rhi::RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    if (!recorded) logMessage("ImGui Vulkan Backend could not create its font texture.\n");
}

void Inspector::setIniPath(const std::filesystem::path& path) {
    iniPath = path.string();
    ContextScope scope(imguiContext_);
    ImGui::GetIO().IniFilename = iniPath.c_str();
}

void Inspector::newFrame() {
    frameMutex.lock();
    frameOpen_ = true;
    ImGui::SetCurrentContext(imguiContext_);
    ImGuiIO& io = ImGui::GetIO();
    const auto now = std::chrono::steady_clock::now();
    if (platformBackend_) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        io.DisplaySize = ImVec2(static_cast<float>(swapChain->getWidth()), static_cast<float>(swapChain->getHeight()));
        const float seconds = std::chrono::duration<float>(now - lastFrame_).count();
        io.DeltaTime = lastFrame_ == std::chrono::steady_clock::time_point{} || seconds <= 0.0f ? 1.0f / 60.0f : seconds;
    }
    lastFrame_ = now;
    if (vulkanObjects != nullptr && vulkanObjects->backendReady) ImGui_ImplVulkan_NewFrame();
    ImGui::NewFrame();
    DebugDraw3D::current->newFrame();
}

void Inspector::endFrame() {
    if (!frameOpen_) return;
    ImGui::SetCurrentContext(imguiContext_);
    ImGui::Render();
    DebugDraw3D::current->endFrame();
    frameOpen_ = false;
    frameMutex.unlock();
}

void Inspector::draw(rhi::RenderCommandList* commandList) {
    std::lock_guard lock(frameMutex);
    ContextScope scope(imguiContext_);
    ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData == nullptr) return;
    if (vulkanObjects == nullptr || !vulkanObjects->backendReady) return;
    if (!vulkanObjects->overlayPass->begin(commandList)) {
        logMessage("The inspector draws only into a swap-chain image; the command list renders elsewhere.\n");
        return;
    }
    ImGui_ImplVulkan_RenderDrawData(drawData, commandList->vk());
    vulkanObjects->overlayPass->end(commandList);
}

bool Inspector::handleSdlEvent(SDL_Event* event) {
    ContextScope scope(imguiContext_);
    const bool taken = platformBackend_ && ImGui_ImplSDL2_ProcessEvent(event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return taken && io.WantCaptureKeyboard;
        // This ImGui's SDL back-end polls the mouse position and buttons each
        // frame rather than taking motion and button-up events; they belong to
        // the interface like the rest of the mouse.
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            return platformBackend_ && io.WantCaptureMouse;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            return taken && io.WantCaptureMouse;
        default:
            return false;
    }
}

bool Inspector::handleWindowMessage(uint32_t, uint64_t, int64_t) { return false; }

}  // namespace Kiln

#include "renderer/tools/inspector.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_vulkan.h>

#include <string>
#include <vector>

#include "renderer/app/log.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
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

// The Vulkan objects made for ImGui: its descriptor pool, a render pass that
// keeps what the frame already holds, and framebuffers over the swap chain's
// images (remade when the swap chain's images change).
struct Inspector::VulkanObjects {
    VkDevice device = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    bool backendReady = false;
    struct Target {
        rhi::RenderTexture* texture = nullptr;
        VkImage image = VK_NULL_HANDLE;
        std::unique_ptr<rhi::RenderTextureView> view;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::vector<Target> targets;

    void releaseTargets() {
        for (Target& target : targets) {
            if (target.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, target.framebuffer, nullptr);
        }
        targets.clear();
    }
    ~VulkanObjects() {
        releaseTargets();
        if (renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, renderPass, nullptr);
        if (descriptorPool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, descriptorPool, nullptr);
    }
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
    vulkanObjects->device = device->vk();

    VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &poolSize;
    VkResult result = vkCreateDescriptorPool(device->vk(), &poolInfo, nullptr, &vulkanObjects->descriptorPool);
    if (result != VK_SUCCESS) {
        checkVulkanResult(result);
        return;
    }

    // One colour attachment in the swap chain's format that loads what the
    // frame holds and leaves it in the attachment layout it was found in.
    VkAttachmentDescription attachment{};
    attachment.format = rhi::toVulkanFormat(swapChain->getFormat());
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAttachmentReference colorReference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorReference;
    // The frame's earlier rendering into the image comes first; what follows
    // the pass sees the interface.
    VkSubpassDependency dependencies[2]{};
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    VkRenderPassCreateInfo passInfo{};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    passInfo.attachmentCount = 1;
    passInfo.pAttachments = &attachment;
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    passInfo.dependencyCount = 2;
    passInfo.pDependencies = dependencies;
    result = vkCreateRenderPass(device->vk(), &passInfo, nullptr, &vulkanObjects->renderPass);
    if (result != VK_SUCCESS) {
        checkVulkanResult(result);
        return;
    }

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
    info.DescriptorPool = vulkanObjects->descriptorPool;
    info.MinImageCount = 2;
    info.ImageCount = 2;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.CheckVkResultFn = checkVulkanResult;
    if (!ImGui_ImplVulkan_Init(&info, vulkanObjects->renderPass)) {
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

bool Inspector::updateFramebuffers() {
    VulkanObjects& vk = *vulkanObjects;
    const uint32_t count = swapChain->getTextureCount();
    bool current = vk.targets.size() == count;
    for (uint32_t i = 0; current && i < count; ++i) {
        const rhi::RenderTexture* texture = swapChain->getTexture(i);
        const VulkanObjects::Target& target = vk.targets[i];
        current = target.texture == texture && target.image == texture->vk() &&
                  target.width == texture->desc().width && target.height == texture->desc().height;
    }
    if (current) return true;
    vk.releaseTargets();
    for (uint32_t i = 0; i < count; ++i) {
        rhi::RenderTexture* texture = swapChain->getTexture(i);
        VulkanObjects::Target target;
        target.texture = texture;
        target.image = texture->vk();
        target.width = texture->desc().width;
        target.height = texture->desc().height;
        rhi::RenderTextureViewDesc viewDesc;
        viewDesc.format = texture->desc().format;
        target.view = texture->createTextureView(viewDesc);
        if (target.view == nullptr || !target.view->valid()) return false;
        VkImageView attachment = target.view->vk();
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = vk.renderPass;
        info.attachmentCount = 1;
        info.pAttachments = &attachment;
        info.width = target.width;
        info.height = target.height;
        info.layers = 1;
        const VkResult result = vkCreateFramebuffer(vk.device, &info, nullptr, &target.framebuffer);
        vk.targets.push_back(std::move(target));
        if (result != VK_SUCCESS) {
            checkVulkanResult(result);
            vk.releaseTargets();
            return false;
        }
    }
    return true;
}

void Inspector::draw(rhi::RenderCommandList* commandList) {
    std::lock_guard lock(frameMutex);
    ContextScope scope(imguiContext_);
    ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData == nullptr) return;
    if (vulkanObjects == nullptr || !vulkanObjects->backendReady) return;
    rhi::RenderFramebuffer* framebuffer = commandList->getFramebuffer();
    rhi::RenderTexture* image =
        framebuffer != nullptr && framebuffer->colorCount() > 0 ? framebuffer->desc().colorAttachments[0] : nullptr;
    if (!updateFramebuffers()) return;
    const VulkanObjects::Target* target = nullptr;
    for (const VulkanObjects::Target& candidate : vulkanObjects->targets) {
        if (image != nullptr && candidate.texture == image) target = &candidate;
    }
    if (target == nullptr) {
        logMessage("The inspector draws only into a swap-chain image; the command list renders elsewhere.\n");
        return;
    }
    // The interface's own render pass replaces the list's rendering for a
    // while; the list then renders into its framebuffer again.
    commandList->setFramebuffer(nullptr);
    if (image->layout() != rhi::RenderTextureLayout::COLOR_WRITE) {
        commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                              rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COLOR_WRITE});
    }
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = vulkanObjects->renderPass;
    begin.framebuffer = target->framebuffer;
    begin.renderArea = {{0, 0}, {target->width, target->height}};
    vkCmdBeginRenderPass(commandList->vk(), &begin, VK_SUBPASS_CONTENTS_INLINE);
    ImGui_ImplVulkan_RenderDrawData(drawData, commandList->vk());
    vkCmdEndRenderPass(commandList->vk());
    commandList->setFramebuffer(framebuffer);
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

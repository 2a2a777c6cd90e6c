#pragma once

// A render pass that draws over what a swap chain's image already holds, for
// a user-interface library that records its own Vulkan commands (it is given
// the pass and a descriptor pool of its own). The pass loads the image, keeps
// it in the colour-attachment layout and has framebuffers over the swap
// chain's images, remade when the swap chain's images change.

#include <volk.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rhi {

class RenderCommandList;
class RenderFramebuffer;
class RenderSwapChain;
class RenderTexture;
class RenderTextureView;

class RenderOverlayPass {
public:
    // The pool holds combinedImageSamplers descriptors in as many sets.
    RenderOverlayPass(RenderSwapChain* swapChain, uint32_t combinedImageSamplers);
    ~RenderOverlayPass();
    RenderOverlayPass(const RenderOverlayPass&) = delete;
    RenderOverlayPass& operator=(const RenderOverlayPass&) = delete;

    bool valid() const { return renderPass_ != VK_NULL_HANDLE && descriptorPool_ != VK_NULL_HANDLE; }

    // Begins the pass over the image the command list renders into, ending
    // the list's own rendering; false, with nothing recorded, when that is not
    // one of the swap chain's images.
    bool begin(RenderCommandList* commandList);
    // Ends the pass; the list then renders into its framebuffer again.
    void end(RenderCommandList* commandList);

    VkRenderPass renderPass() const { return renderPass_; }
    VkDescriptorPool descriptorPool() const { return descriptorPool_; }

private:
    struct Target {
        RenderTexture* texture = nullptr;
        VkImage image = VK_NULL_HANDLE;
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<RenderTextureView> view;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
    };
    bool updateTargets();
    void releaseTargets();

    RenderSwapChain* swapChain_;
    VkDevice device_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool_ = VK_NULL_HANDLE;
    std::vector<Target> targets_;
    RenderFramebuffer* resumeFramebuffer_ = nullptr;
};

}  // namespace rhi

#include "renderer/rhi/render_overlay_pass.h"

#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderOverlayPass::RenderOverlayPass(RenderSwapChain* swapChain, uint32_t combinedImageSamplers)
    : swapChain_(swapChain), device_(swapChain->getQueue()->device()->vk()) {
    VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, combinedImageSamplers};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = combinedImageSamplers;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &poolSize;
    if (!vulkanSucceeded(vkCreateDescriptorPool(device_, &poolInfo, nullptr, &descriptorPool_),
                         "vkCreateDescriptorPool")) {
        descriptorPool_ = VK_NULL_HANDLE;
        return;
    }

    VkAttachmentDescription attachment{};
    attachment.format = toVulkanFormat(swapChain->getFormat());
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
    // the pass sees the overlay.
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
    if (!vulkanSucceeded(vkCreateRenderPass(device_, &passInfo, nullptr, &renderPass_), "vkCreateRenderPass")) {
        renderPass_ = VK_NULL_HANDLE;
    }
}

RenderOverlayPass::~RenderOverlayPass() {
    releaseTargets();
    if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_, renderPass_, nullptr);
    if (descriptorPool_ != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_, descriptorPool_, nullptr);
}

void RenderOverlayPass::releaseTargets() {
    for (Target& target : targets_) {
        if (target.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device_, target.framebuffer, nullptr);
    }
    targets_.clear();
}

bool RenderOverlayPass::updateTargets() {
    const uint32_t count = swapChain_->getTextureCount();
    bool current = targets_.size() == count;
    for (uint32_t i = 0; current && i < count; ++i) {
        const RenderTexture* texture = swapChain_->getTexture(i);
        const Target& target = targets_[i];
        current = target.texture == texture && target.image == texture->vk() &&
                  target.width == texture->desc().width && target.height == texture->desc().height;
    }
    if (current) return true;
    releaseTargets();
    for (uint32_t i = 0; i < count; ++i) {
        RenderTexture* texture = swapChain_->getTexture(i);
        Target target;
        target.texture = texture;
        target.image = texture->vk();
        target.width = texture->desc().width;
        target.height = texture->desc().height;
        target.view = texture->createTextureView(RenderTextureViewDesc{});
        if (target.view == nullptr || !target.view->valid()) {
            releaseTargets();
            return false;
        }
        VkImageView attachment = target.view->vk();
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass_;
        info.attachmentCount = 1;
        info.pAttachments = &attachment;
        info.width = target.width;
        info.height = target.height;
        info.layers = 1;
        const bool made = vulkanSucceeded(vkCreateFramebuffer(device_, &info, nullptr, &target.framebuffer),
                                          "vkCreateFramebuffer");
        targets_.push_back(std::move(target));
        if (!made) {
            targets_.back().framebuffer = VK_NULL_HANDLE;
            releaseTargets();
            return false;
        }
    }
    return true;
}

bool RenderOverlayPass::begin(RenderCommandList* commandList) {
    if (!valid() || !updateTargets()) return false;
    RenderFramebuffer* framebuffer = commandList->getFramebuffer();
    RenderTexture* image =
        framebuffer != nullptr && framebuffer->colorCount() > 0 ? framebuffer->desc().colorAttachments[0] : nullptr;
    const Target* target = nullptr;
    for (const Target& candidate : targets_) {
        if (image != nullptr && candidate.texture == image) target = &candidate;
    }
    if (target == nullptr) return false;
    // The list's own rendering pauses for the pass.
    commandList->setFramebuffer(nullptr);
    if (image->layout() != RenderTextureLayout::COLOR_WRITE) {
        commandList->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier{image, RenderTextureLayout::COLOR_WRITE});
    }
    VkRenderPassBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = renderPass_;
    info.framebuffer = target->framebuffer;
    info.renderArea = {{0, 0}, {target->width, target->height}};
    vkCmdBeginRenderPass(commandList->vk(), &info, VK_SUBPASS_CONTENTS_INLINE);
    resumeFramebuffer_ = framebuffer;
    return true;
}

void RenderOverlayPass::end(RenderCommandList* commandList) {
    vkCmdEndRenderPass(commandList->vk());
    commandList->setFramebuffer(resumeFramebuffer_);
    resumeFramebuffer_ = nullptr;
}

}  // namespace rhi

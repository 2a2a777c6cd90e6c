#include "renderer/rhi/render_command_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "renderer/base/log.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_query_pool.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

VkImageSubresourceRange wholeRange(const RenderTexture* texture) {
    VkImageSubresourceRange range{};
    range.aspectMask = texture->aspect();
    range.levelCount = VK_REMAINING_MIP_LEVELS;
    range.layerCount = VK_REMAINING_ARRAY_LAYERS;
    return range;
}

// A rectangle as Vulkan takes it: an inverted one is empty.
VkRect2D toVulkanRect(const RenderRect& rect) {
    return {{rect.left, rect.top},
            {static_cast<uint32_t>(std::max(rect.right - rect.left, 0)),
             static_cast<uint32_t>(std::max(rect.bottom - rect.top, 0))}};
}

// Vertex buffers, viewports, scissors and clear rectangles go to the driver
// in batches of at most this many (the arrays are on the stack).
constexpr uint32_t kBatch = 16;

VkOffset3D boxOffset(const RenderBox& box) { return {box.left, box.top, box.front}; }

VkExtent3D boxExtent(const RenderBox& box) {
    return {static_cast<uint32_t>(box.right - box.left), static_cast<uint32_t>(box.bottom - box.top),
            static_cast<uint32_t>(box.back - box.front)};
}

VkExtent3D mipExtent(const RenderTexture* texture, uint32_t mipLevel) {
    const RenderTextureDesc& desc = texture->desc();
    return {std::max(desc.width >> mipLevel, 1u), std::max(desc.height >> mipLevel, 1u),
            std::max(desc.depth >> mipLevel, 1u)};
}

}  // namespace

RenderTextureCopyLocation RenderTextureCopyLocation::Subresource(RenderTexture* texture, uint32_t mipLevel,
                                                                 uint32_t arrayIndex) {
    RenderTextureCopyLocation location;
    location.kind = Kind::TEXTURE;
    location.texture = texture;
    location.mipLevel = mipLevel;
    location.arrayIndex = arrayIndex;
    return location;
}

RenderTextureCopyLocation RenderTextureCopyLocation::PlacedFootprint(RenderBuffer* buffer, RenderFormat format,
                                                                     uint32_t width, uint32_t height, uint32_t depth,
                                                                     uint32_t rowWidth, uint64_t offset) {
    RenderTextureCopyLocation location;
    location.kind = Kind::BUFFER;
    location.buffer = buffer;
    location.format = format;
    location.width = width;
    location.height = height;
    location.depth = depth;
    location.rowWidth = rowWidth;
    location.offset = offset;
    return location;
}

RenderCommandList::RenderCommandList(RenderCommandQueue* queue) : queue_(queue), type_(queue->type()) {
    VkDevice device = queue->device()->vk();
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = queue->familyIndex();
    if (!vulkanSucceeded(vkCreateCommandPool(device, &poolInfo, commandMemory_.callbacks(), &commandPool_),
                         "vkCreateCommandPool")) {
        commandPool_ = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = commandPool_;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (!vulkanSucceeded(vkAllocateCommandBuffers(device, &info, &commandBuffer_), "vkAllocateCommandBuffers")) {
        commandBuffer_ = VK_NULL_HANDLE;
    }
}

RenderCommandList::~RenderCommandList() {
    if (commandPool_ != VK_NULL_HANDLE) {
        // Freeing the pool frees its command buffer.
        vkDestroyCommandPool(queue_->device()->vk(), commandPool_, commandMemory_.callbacks());
    }
}

void RenderCommandList::begin() {
    // The reset frees the last recording's commands, so the memory can take
    // its block back for this one.
    vulkanSucceeded(vkResetCommandBuffer(commandBuffer_, 0), "vkResetCommandBuffer");
    commandMemory_.beginRecording();
    VkCommandBufferBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vulkanSucceeded(vkBeginCommandBuffer(commandBuffer_, &info), "vkBeginCommandBuffer");
    framebuffer_ = nullptr;
    computeLayout_ = nullptr;
    graphicsLayout_ = nullptr;
    rendering_ = false;
    open_ = true;
}

void RenderCommandList::end() {
    endRendering();
    framebuffer_ = nullptr;
    vulkanSucceeded(vkEndCommandBuffer(commandBuffer_), "vkEndCommandBuffer");
    commandMemory_.endRecording();
    open_ = false;
}

void RenderCommandList::endRendering() {
    if (rendering_) {
        vkCmdEndRendering(commandBuffer_);
        rendering_ = false;
    }
}

void RenderCommandList::barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                                 uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                                 uint32_t textureBarrierCount) {
    if (bufferBarrierCount == 0 && textureBarrierCount == 0) {
        return;
    }
    // Barriers cannot be recorded while rendering; rendering into the same
    // framebuffer resumes with the next clear or draw.
    endRendering();
    // The earlier work is not tracked, so everything before the barrier is
    // waited for. Recorded in the synchronization2 form, which drivers take
    // without converting it first.
    const VkPipelineStageFlags2 srcStages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    const VkPipelineStageFlags2 dstStages =
        type_ == RenderCommandListType::COPY ? VK_PIPELINE_STAGE_2_TRANSFER_BIT : toVulkanStages(stages);
    std::vector<VkBufferMemoryBarrier2>& buffers = bufferBarriers_;
    buffers.clear();
    for (uint32_t i = 0; i < bufferBarrierCount; ++i) {
        VkBufferMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2;
        barrier.srcStageMask = srcStages;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = dstStages;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT;
        if (bufferBarriers[i].accessBits & RenderBufferAccess::WRITE) {
            barrier.dstAccessMask |= VK_ACCESS_2_MEMORY_WRITE_BIT;
        }
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = bufferBarriers[i].buffer->vk();
        barrier.offset = 0;
        barrier.size = VK_WHOLE_SIZE;
        buffers.push_back(barrier);
    }
    std::vector<VkImageMemoryBarrier2>& images = imageBarriers_;
    images.clear();
    for (uint32_t i = 0; i < textureBarrierCount; ++i) {
        RenderTexture* texture = textureBarriers[i].texture;
        VkImageMemoryBarrier2 barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
        barrier.srcStageMask = srcStages;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = dstStages;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.oldLayout = toVulkanLayout(texture->layout());
        barrier.newLayout = toVulkanLayout(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->vk();
        barrier.subresourceRange = wholeRange(texture);
        images.push_back(barrier);
        texture->setLayout(textureBarriers[i].layout);
    }
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.bufferMemoryBarrierCount = static_cast<uint32_t>(buffers.size());
    dependency.pBufferMemoryBarriers = buffers.data();
    dependency.imageMemoryBarrierCount = static_cast<uint32_t>(images.size());
    dependency.pImageMemoryBarriers = images.data();
    vkCmdPipelineBarrier2(commandBuffer_, &dependency);
}

void RenderCommandList::dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ) {
    endRendering();
    vkCmdDispatch(commandBuffer_, groupCountX, groupCountY, groupCountZ);
}

void RenderCommandList::drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                      uint32_t startVertexLocation, uint32_t startInstanceLocation) {
    setFramebuffer(framebuffer_);
    vkCmdDraw(commandBuffer_, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void RenderCommandList::drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                             uint32_t startIndexLocation, int32_t baseVertexLocation,
                                             uint32_t startInstanceLocation) {
    setFramebuffer(framebuffer_);
    vkCmdDrawIndexed(commandBuffer_, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                     startInstanceLocation);
}

void RenderCommandList::setPipeline(const RenderPipeline* pipeline) {
    const VkPipelineBindPoint bindPoint = pipeline->type() == RenderPipeline::Type::COMPUTE
                                              ? VK_PIPELINE_BIND_POINT_COMPUTE
                                              : VK_PIPELINE_BIND_POINT_GRAPHICS;
    vkCmdBindPipeline(commandBuffer_, bindPoint, pipeline->vk());
}

void RenderCommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    computeLayout_ = pipelineLayout;
}

void RenderCommandList::setComputePushConstants(uint32_t rangeIndex, const void* data) {
    pushConstants(computeLayout_, rangeIndex, data);
}

void RenderCommandList::setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, computeLayout_, descriptorSet, setIndex);
}

void RenderCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    graphicsLayout_ = pipelineLayout;
}

void RenderCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void* data) {
    pushConstants(graphicsLayout_, rangeIndex, data);
}

void RenderCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, graphicsLayout_, descriptorSet, setIndex);
}

void RenderCommandList::pushConstants(const RenderPipelineLayout* layout, uint32_t rangeIndex, const void* data) {
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges().size()) {
        Kiln::logMessage("Push constants need a pipeline layout with range %u.\n", rangeIndex);
        return;
    }
    const RenderPushConstantRange& range = layout->pushConstantRanges()[rangeIndex];
    vkCmdPushConstants(commandBuffer_, layout->vk(), toVulkanShaderStages(range.stageFlags), range.offset, range.size,
                       data);
}

void RenderCommandList::setGraphicsDescriptorSets(RenderDescriptorSet* const* descriptorSets, uint32_t firstSetIndex,
                                                  uint32_t count) {
    bindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, graphicsLayout_, descriptorSets, firstSetIndex, count);
}

void RenderCommandList::bindDescriptorSet(VkPipelineBindPoint bindPoint, const RenderPipelineLayout* layout,
                                          RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSets(bindPoint, layout, &descriptorSet, setIndex, 1);
}

void RenderCommandList::bindDescriptorSets(VkPipelineBindPoint bindPoint, const RenderPipelineLayout* layout,
                                           RenderDescriptorSet* const* descriptorSets, uint32_t firstSetIndex,
                                           uint32_t count) {
    if (layout == nullptr) {
        Kiln::logMessage("Descriptor sets need a pipeline layout.\n");
        return;
    }
    for (uint32_t first = 0; first < count; first += kBatch) {
        const uint32_t batch = std::min(count - first, kBatch);
        VkDescriptorSet sets[kBatch];
        for (uint32_t i = 0; i < batch; ++i) sets[i] = descriptorSets[first + i]->vk();
        vkCmdBindDescriptorSets(commandBuffer_, bindPoint, layout->vk(), firstSetIndex + first, batch, sets, 0,
                                nullptr);
    }
}

void RenderCommandList::setIndexBuffer(RenderBuffer* buffer, uint64_t offset, RenderIndexFormat format) {
    vkCmdBindIndexBuffer(commandBuffer_, buffer->vk(), offset,
                         format == RenderIndexFormat::UINT16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void RenderCommandList::setVertexBuffers(uint32_t startSlot, RenderBuffer* const* buffers, const uint64_t* offsets,
                                         uint32_t count) {
    for (uint32_t first = 0; first < count; first += kBatch) {
        const uint32_t batch = std::min(count - first, kBatch);
        VkBuffer handles[kBatch];
        VkDeviceSize handleOffsets[kBatch];
        for (uint32_t i = 0; i < batch; ++i) {
            handles[i] = buffers[first + i]->vk();
            handleOffsets[i] = offsets != nullptr ? offsets[first + i] : 0;
        }
        vkCmdBindVertexBuffers(commandBuffer_, startSlot + first, batch, handles, handleOffsets);
    }
}

void RenderCommandList::setViewports(const RenderViewport* viewports, uint32_t count) {
    for (uint32_t first = 0; first < count; first += kBatch) {
        const uint32_t batch = std::min(count - first, kBatch);
        VkViewport handles[kBatch];
        for (uint32_t i = 0; i < batch; ++i) {
            const RenderViewport& v = viewports[first + i];
            handles[i] = {v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth};
        }
        vkCmdSetViewport(commandBuffer_, first, batch, handles);
    }
}

void RenderCommandList::setScissors(const RenderRect* scissors, uint32_t count) {
    for (uint32_t first = 0; first < count; first += kBatch) {
        const uint32_t batch = std::min(count - first, kBatch);
        VkRect2D handles[kBatch];
        for (uint32_t i = 0; i < batch; ++i) handles[i] = toVulkanRect(scissors[first + i]);
        vkCmdSetScissor(commandBuffer_, first, batch, handles);
    }
}

void RenderCommandList::setFramebuffer(RenderFramebuffer* framebuffer) {
    if (rendering_ && framebuffer == framebuffer_) {
        return;
    }
    endRendering();
    framebuffer_ = framebuffer;
    if (framebuffer == nullptr) {
        return;
    }
    std::vector<VkRenderingAttachmentInfo>& colors = colorAttachments_;
    colors.clear();
    for (size_t i = 0; i < framebuffer->colorCount(); ++i) {
        RenderTextureView* view = framebuffer->colorView(i);
        VkRenderingAttachmentInfo attachment{};
        attachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        attachment.imageView = view->vk();
        attachment.imageLayout = toVulkanLayout(view->texture()->layout());
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        colors.push_back(attachment);
    }
    VkRenderingAttachmentInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    if (framebuffer->depthView() != nullptr) {
        depth.imageView = framebuffer->depthView()->vk();
        depth.imageLayout = toVulkanLayout(framebuffer->depthView()->texture()->layout());
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    info.renderArea = {{0, 0}, {framebuffer->width(), framebuffer->height()}};
    info.layerCount = 1;
    info.colorAttachmentCount = static_cast<uint32_t>(colors.size());
    info.pColorAttachments = colors.data();
    info.pDepthAttachment = framebuffer->depthView() != nullptr ? &depth : nullptr;
    vkCmdBeginRendering(commandBuffer_, &info);
    rendering_ = true;
}

void RenderCommandList::clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* rects,
                                   uint32_t rectCount) {
    if (framebuffer_ == nullptr) {
        Kiln::logMessage("clearColor needs a framebuffer.\n");
        return;
    }
    setFramebuffer(framebuffer_);
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color = {{color.r, color.g, color.b, color.a}};
    clearAttachment(attachment, rects, rectCount);
}

// Clears one attachment of the current framebuffer over the rectangles, or
// over the whole framebuffer when none are given.
void RenderCommandList::clearAttachment(const VkClearAttachment& attachment, const RenderRect* rects,
                                        uint32_t rectCount) {
    if (rectCount == 0) {
        const VkClearRect whole{{{0, 0}, {framebuffer_->width(), framebuffer_->height()}}, 0, 1};
        vkCmdClearAttachments(commandBuffer_, 1, &attachment, 1, &whole);
        return;
    }
    for (uint32_t first = 0; first < rectCount; first += kBatch) {
        const uint32_t batch = std::min(rectCount - first, kBatch);
        VkClearRect clearRects[kBatch];
        for (uint32_t i = 0; i < batch; ++i) clearRects[i] = {toVulkanRect(rects[first + i]), 0, 1};
        vkCmdClearAttachments(commandBuffer_, 1, &attachment, batch, clearRects);
    }
}

void RenderCommandList::clearDepth(bool clearDepthValue, float depthValue, const RenderRect* rects,
                                   uint32_t rectCount) {
    if (framebuffer_ == nullptr || framebuffer_->depthView() == nullptr) {
        Kiln::logMessage("clearDepth needs a framebuffer with a depth attachment.\n");
        return;
    }
    if (!clearDepthValue) {
        return;
    }
    setFramebuffer(framebuffer_);
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    attachment.clearValue.depthStencil = {depthValue, 0};
    clearAttachment(attachment, rects, rectCount);
}

void RenderCommandList::copyBufferRegion(RenderBuffer* dst, uint64_t dstOffset, RenderBuffer* src, uint64_t srcOffset,
                                         uint64_t size) {
    endRendering();
    const VkBufferCopy region{srcOffset, dstOffset, size};
    vkCmdCopyBuffer(commandBuffer_, src->vk(), dst->vk(), 1, &region);
}

void RenderCommandList::copyBuffer(RenderBuffer* dst, RenderBuffer* src) {
    copyBufferRegion(dst, 0, src, 0, std::min(dst->desc().size, src->desc().size));
}

void RenderCommandList::copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src,
                                          uint32_t dstX, uint32_t dstY, uint32_t dstZ, const RenderBox* srcBox) {
    endRendering();
    using Kind = RenderTextureCopyLocation::Kind;
    auto layers = [](const RenderTextureCopyLocation& location) {
        VkImageSubresourceLayers subresource{};
        subresource.aspectMask = location.texture->aspect();
        subresource.mipLevel = location.mipLevel;
        subresource.baseArrayLayer = location.arrayIndex;
        subresource.layerCount = 1;
        return subresource;
    };
    auto bufferRegion = [&](const RenderTextureCopyLocation& footprint, const RenderTextureCopyLocation& texture,
                            VkOffset3D offset, VkExtent3D extent, int32_t footprintX, int32_t footprintY,
                            int32_t footprintZ) {
        const uint32_t blockWidth = formatBlockWidth(footprint.format);
        const uint64_t rowBytes = uint64_t{footprint.rowWidth} / blockWidth * formatBytesPerBlock(footprint.format);
        const uint64_t rowsPerImage = (uint64_t{footprint.height} + blockWidth - 1) / blockWidth;
        VkBufferImageCopy region{};
        region.bufferOffset = footprint.offset + static_cast<uint64_t>(footprintZ) * rowsPerImage * rowBytes +
                              static_cast<uint64_t>(footprintY) / blockWidth * rowBytes +
                              static_cast<uint64_t>(footprintX) / blockWidth * formatBytesPerBlock(footprint.format);
        region.bufferRowLength = footprint.rowWidth;
        // Whole block rows: a mip smaller than one block still spans a block's height in the buffer.
        region.bufferImageHeight = static_cast<uint32_t>(rowsPerImage * blockWidth);
        region.imageSubresource = layers(texture);
        region.imageOffset = offset;
        region.imageExtent = extent;
        return region;
    };

    if (dst.kind == Kind::TEXTURE && src.kind == Kind::BUFFER) {
        VkExtent3D extent{src.width, src.height, src.depth};
        int32_t sx = 0, sy = 0, sz = 0;
        if (srcBox != nullptr) {
            sx = srcBox->left;
            sy = srcBox->top;
            sz = srcBox->front;
            extent = boxExtent(*srcBox);
        }
        // Copies into a whole block-compressed mip use its real extent.
        const VkExtent3D mip = mipExtent(dst.texture, dst.mipLevel);
        extent.width = std::min(extent.width, mip.width - dstX);
        extent.height = std::min(extent.height, mip.height - dstY);
        extent.depth = std::min(extent.depth, mip.depth - dstZ);
        const VkBufferImageCopy region =
            bufferRegion(src, dst, {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)},
                         extent, sx, sy, sz);
        vkCmdCopyBufferToImage(commandBuffer_, src.buffer->vk(), dst.texture->vk(),
                               toVulkanLayout(dst.texture->layout()), 1, &region);
    } else if (dst.kind == Kind::BUFFER && src.kind == Kind::TEXTURE) {
        VkOffset3D offset{0, 0, 0};
        VkExtent3D extent = mipExtent(src.texture, src.mipLevel);
        if (srcBox != nullptr) {
            offset = boxOffset(*srcBox);
            extent = boxExtent(*srcBox);
        }
        const VkBufferImageCopy region = bufferRegion(dst, src, offset, extent, static_cast<int32_t>(dstX),
                                                      static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ));
        vkCmdCopyImageToBuffer(commandBuffer_, src.texture->vk(), toVulkanLayout(src.texture->layout()),
                               dst.buffer->vk(), 1, &region);
    } else if (dst.kind == Kind::TEXTURE && src.kind == Kind::TEXTURE) {
        VkImageCopy region{};
        region.srcSubresource = layers(src);
        region.dstSubresource = layers(dst);
        region.extent = mipExtent(src.texture, src.mipLevel);
        if (srcBox != nullptr) {
            region.srcOffset = boxOffset(*srcBox);
            region.extent = boxExtent(*srcBox);
        }
        region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
        vkCmdCopyImage(commandBuffer_, src.texture->vk(), toVulkanLayout(src.texture->layout()), dst.texture->vk(),
                       toVulkanLayout(dst.texture->layout()), 1, &region);
    } else {
        Kiln::logMessage("copyTextureRegion cannot copy a buffer into a buffer.\n");
    }
}

void RenderCommandList::copyTexture(RenderTexture* dst, RenderTexture* src) {
    endRendering();
    const uint32_t mips = std::min(dst->desc().mipLevels, src->desc().mipLevels);
    std::vector<VkImageCopy> regions;
    for (uint32_t mip = 0; mip < std::max(mips, 1u); ++mip) {
        VkImageCopy region{};
        region.srcSubresource = {src->aspect(), mip, 0, std::max(src->desc().arraySize, 1u)};
        region.dstSubresource = {dst->aspect(), mip, 0, std::max(src->desc().arraySize, 1u)};
        region.extent = mipExtent(src, mip);
        regions.push_back(region);
    }
    vkCmdCopyImage(commandBuffer_, src->vk(), toVulkanLayout(src->layout()), dst->vk(), toVulkanLayout(dst->layout()),
                   static_cast<uint32_t>(regions.size()), regions.data());
}

void RenderCommandList::resolveTexture(RenderTexture* dst, RenderTexture* src) {
    resolveTextureRegion(dst, 0, 0, src, nullptr);
}

void RenderCommandList::resolveTextureRegion(RenderTexture* dst, uint32_t dstX, uint32_t dstY, RenderTexture* src,
                                             const RenderRect* srcRect) {
    endRendering();
    VkImageResolve region{};
    region.srcSubresource = {src->aspect(), 0, 0, 1};
    region.dstSubresource = {dst->aspect(), 0, 0, 1};
    region.extent = mipExtent(src, 0);
    if (srcRect != nullptr) {
        region.srcOffset = {srcRect->left, srcRect->top, 0};
        region.extent = {static_cast<uint32_t>(srcRect->right - srcRect->left),
                         static_cast<uint32_t>(srcRect->bottom - srcRect->top), 1};
    }
    region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), 0};
    vkCmdResolveImage(commandBuffer_, src->vk(), toVulkanLayout(src->layout()), dst->vk(),
                      toVulkanLayout(dst->layout()), 1, &region);
}

void RenderCommandList::discardTexture(RenderTexture* texture) {
    endRendering();
    // A transition from the undefined layout throws the contents away.
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = toVulkanLayout(texture->layout());
    if (barrier.newLayout == VK_IMAGE_LAYOUT_UNDEFINED) {
        return;
    }
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = texture->vk();
    barrier.subresourceRange = wholeRange(texture);
    vkCmdPipelineBarrier(commandBuffer_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
}

void RenderCommandList::resetQueryPool(RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) {
    endRendering();
    vkCmdResetQueryPool(commandBuffer_, queryPool->vk(), queryFirstIndex, queryCount);
}

void RenderCommandList::writeTimestamp(RenderQueryPool* queryPool, uint32_t queryIndex) {
    vkCmdWriteTimestamp(commandBuffer_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, queryPool->vk(), queryIndex);
}

void RenderCommandList::copyQueryResults(RenderQueryPool* queryPool) {
    if (queryPool->copyBuffer() == nullptr) return;
    endRendering();
    vkCmdCopyQueryPoolResults(commandBuffer_, queryPool->vk(), 0, queryPool->count(), queryPool->copyBuffer()->vk(), 0,
                              sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    VkMemoryBarrier2 barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_TRANSFER_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commandBuffer_, &dependency);
}

}  // namespace rhi

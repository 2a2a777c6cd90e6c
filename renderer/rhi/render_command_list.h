#pragma once

// Records GPU commands for one queue. A list is recorded by one thread at a
// time, between begin and end, and may be submitted again once its last
// submission has finished.

#include <volk.h>

#include <cstdint>
#include <vector>

#include "renderer/rhi/render_command_memory.h"
#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderBuffer;
class RenderCommandQueue;
class RenderDescriptorSet;
class RenderPipeline;
class RenderPipelineLayout;
class RenderFramebuffer;
class RenderQueryPool;
class RenderTexture;

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    uint32_t accessBits = RenderBufferAccess::READ;
};

struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

// Where a texture copy reads or writes: a subresource of a texture, or a
// buffer region laid out as rows of texels ("placed footprint").
struct RenderTextureCopyLocation {
    enum class Kind { TEXTURE, BUFFER } kind = Kind::TEXTURE;
    RenderTexture* texture = nullptr;
    uint32_t mipLevel = 0;
    uint32_t arrayIndex = 0;
    RenderBuffer* buffer = nullptr;
    uint64_t offset = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t rowWidth = 0;  // texels per row in the buffer

    static RenderTextureCopyLocation Subresource(RenderTexture* texture, uint32_t mipLevel = 0,
                                                 uint32_t arrayIndex = 0);
    static RenderTextureCopyLocation PlacedFootprint(RenderBuffer* buffer, RenderFormat format, uint32_t width,
                                                     uint32_t height, uint32_t depth, uint32_t rowWidth,
                                                     uint64_t offset = 0);
};

class RenderCommandList {
public:
    RenderCommandList(RenderCommandQueue* queue);
    ~RenderCommandList();
    RenderCommandList(const RenderCommandList&) = delete;
    RenderCommandList& operator=(const RenderCommandList&) = delete;

    bool valid() const { return commandBuffer_ != VK_NULL_HANDLE; }
    bool isOpen() const { return open_; }
    RenderCommandListType type() const { return type_; }

    void begin();
    void end();

    // Makes earlier work visible to the given stages. Buffers get the access
    // they are used with next; textures move from their tracked layout to the
    // given one, and the tracked layout follows.
    void barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarrierCount,
                  const RenderTextureBarrier* textureBarriers, uint32_t textureBarrierCount);
    void barriers(uint32_t stages, const RenderBufferBarrier& barrier) { barriers(stages, &barrier, 1, nullptr, 0); }
    void barriers(uint32_t stages, const RenderTextureBarrier& barrier) { barriers(stages, nullptr, 0, &barrier, 1); }

    void dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ);
    void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                       uint32_t startInstanceLocation);
    void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                              int32_t baseVertexLocation, uint32_t startInstanceLocation);

    void setPipeline(const RenderPipeline* pipeline);
    // Layouts, push constants (the bytes of the layout's range rangeIndex) and
    // descriptor sets (at their position in the layout) of each bind point.
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout);
    void setComputePushConstants(uint32_t rangeIndex, const void* data);
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout);
    void setGraphicsPushConstants(uint32_t rangeIndex, const void* data);
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    // Sets at consecutive positions from firstSetIndex on, in one command.
    void setGraphicsDescriptorSets(RenderDescriptorSet* const* descriptorSets, uint32_t firstSetIndex, uint32_t count);

    void setIndexBuffer(RenderBuffer* buffer, uint64_t offset, RenderIndexFormat format);
    void setVertexBuffers(uint32_t startSlot, RenderBuffer* const* buffers, const uint64_t* offsets, uint32_t count);
    void setViewports(const RenderViewport* viewports, uint32_t count);
    void setViewports(const RenderViewport& viewport) { setViewports(&viewport, 1); }
    void setScissors(const RenderRect* scissors, uint32_t count);
    void setScissors(const RenderRect& scissor) { setScissors(&scissor, 1); }

    // Starts rendering into the framebuffer's attachments (ending rendering into
    // the previous one); null only ends it. Attachments keep their contents.
    void setFramebuffer(RenderFramebuffer* framebuffer);
    // The framebuffer set last (rendering into it may be suspended); none after begin.
    RenderFramebuffer* getFramebuffer() const { return framebuffer_; }
    // Clear rectangles of the current framebuffer (none: the whole framebuffer).
    void clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* rects = nullptr,
                    uint32_t rectCount = 0);
    void clearDepth(bool clearDepth, float depthValue, const RenderRect* rects = nullptr, uint32_t rectCount = 0);

    void copyBufferRegion(RenderBuffer* dst, uint64_t dstOffset, RenderBuffer* src, uint64_t srcOffset, uint64_t size);
    void copyBuffer(RenderBuffer* dst, RenderBuffer* src);
    // Copies between textures and buffers; the textures must be in their copy
    // layouts. srcBox (texels) limits the source; none copies all of it.
    void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src,
                           uint32_t dstX = 0, uint32_t dstY = 0, uint32_t dstZ = 0, const RenderBox* srcBox = nullptr);
    void copyTexture(RenderTexture* dst, RenderTexture* src);
    // Resolves a multisampled texture (in the resolve-source layout) into a
    // single-sample one (in the resolve-destination layout).
    void resolveTexture(RenderTexture* dst, RenderTexture* src);
    void resolveTextureRegion(RenderTexture* dst, uint32_t dstX, uint32_t dstY, RenderTexture* src,
                              const RenderRect* srcRect);
    // The texture's contents become undefined; it stays in its tracked layout.
    void discardTexture(RenderTexture* texture);

    void resetQueryPool(RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount);
    void writeTimestamp(RenderQueryPool* queryPool, uint32_t queryIndex);
    // Copies every query of the pool, once written, into the pool's copy
    // buffer, visible to the host when the list has finished.
    void copyQueryResults(RenderQueryPool* queryPool);

    VkCommandBuffer vk() const { return commandBuffer_; }
    RenderCommandQueue* queue() const { return queue_; }
    const RenderCommandMemory& commandMemory() const { return commandMemory_; }

private:
    void clearAttachment(const VkClearAttachment& attachment, const RenderRect* rects, uint32_t rectCount);
    void endRendering();
    void pushConstants(const RenderPipelineLayout* layout, uint32_t rangeIndex, const void* data);
    void bindDescriptorSet(VkPipelineBindPoint bindPoint, const RenderPipelineLayout* layout,
                           RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    void bindDescriptorSets(VkPipelineBindPoint bindPoint, const RenderPipelineLayout* layout,
                            RenderDescriptorSet* const* descriptorSets, uint32_t firstSetIndex, uint32_t count);

    RenderCommandQueue* queue_;
    RenderCommandListType type_;
    RenderCommandMemory commandMemory_;  // outlives the pool, destroyed in the destructor's body
    VkCommandPool commandPool_ = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
    RenderFramebuffer* framebuffer_ = nullptr;
    const RenderPipelineLayout* computeLayout_ = nullptr;
    const RenderPipelineLayout* graphicsLayout_ = nullptr;
    bool rendering_ = false;
    bool open_ = false;
    // Scratch for the arrays of one command, kept between commands.
    std::vector<VkBufferMemoryBarrier2> bufferBarriers_;
    std::vector<VkImageMemoryBarrier2> imageBarriers_;
    std::vector<VkRenderingAttachmentInfo> colorAttachments_;
};

}  // namespace rhi

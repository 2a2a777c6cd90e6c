#pragma once

// One Vulkan device: its queues, its GPU memory and the factory of every
// object of the render interface.

#include <volk.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "renderer/rhi/memory_allocator.h"
#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderInterface;
class RenderBuffer;
class RenderCommandFence;
class RenderCommandQueue;
class RenderCommandSemaphore;
class RenderDescriptorSet;
class RenderPipeline;
class RenderPipelineLayout;
class RenderShader;
struct RenderComputePipelineDesc;
struct RenderGraphicsPipelineDesc;
class RenderFramebuffer;
class RenderQueryPool;
class RenderSampler;
class RenderTexture;
struct RenderFramebufferDesc;

class RenderDevice {
public:
    // Picks the physical device whose name contains preferredName (when not
    // empty and present), else the first discrete, then integrated, then any
    // device with a graphics queue and Vulkan 1.3. valid() is false when none fits.
    RenderDevice(RenderInterface* renderInterface, const std::string& preferredName);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool valid() const { return device_ != VK_NULL_HANDLE; }

    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type);
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc);
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc);
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc);
    std::unique_ptr<RenderCommandFence> createCommandFence();
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore();
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc);
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount);
    std::unique_ptr<RenderShader> createShader(const void* data, size_t size, const char* entryPointName,
                                               RenderShaderFormat format);
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc);
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc);
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc);
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc);

    const RenderDeviceCapabilities& getCapabilities() const { return capabilities_; }
    const RenderDeviceDescription& getDescription() const { return description_; }
    // Mask of RenderSampleCount bits a 2D texture of the format supports as a
    // colour or depth target.
    uint32_t getSampleCountsSupported(RenderFormat format) const;

    // Blocks until every queue of the device is idle.
    void waitIdle();

    RenderInterface* renderInterface() const { return renderInterface_; }
    VkDevice vk() const { return device_; }
    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    MemoryAllocator& allocator() { return *allocator_; }
    double timestampPeriod() const { return timestampPeriod_; }

    // The Vulkan queue of a kind, its family and the lock every submission to
    // it takes (graphics and copy may share one Vulkan queue).
    struct QueueSlot {
        uint32_t familyIndex = 0;
        uint32_t queueIndex = 0;
        VkQueue queue = VK_NULL_HANDLE;
        std::mutex* mutex = nullptr;
    };
    QueueSlot queueSlot(RenderCommandListType type) const;

    // Lets a buffer or image be used from both the graphics and the copy
    // queue: fills the sharing fields of its create info when their families differ.
    template <class CreateInfo>
    void shareAcrossQueues(CreateInfo& info) const {
        if (queueFamilies_[0] != queueFamilies_[1]) {
            info.sharingMode = VK_SHARING_MODE_CONCURRENT;
            info.queueFamilyIndexCount = 2;
            info.pQueueFamilyIndices = queueFamilies_;
        }
    }

private:
    bool choosePhysicalDevice(const std::string& preferredName);
    bool createLogicalDevice();
    void describe();

    RenderInterface* renderInterface_;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    std::unique_ptr<MemoryAllocator> allocator_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    double timestampPeriod_ = 1.0;
    QueueSlot graphicsSlot_;
    QueueSlot copySlot_;
    uint32_t queueFamilies_[2] = {};  // graphics, copy
    std::mutex graphicsMutex_;
    std::mutex copyMutex_;
    std::mutex idleMutex_;
};

}  // namespace rhi

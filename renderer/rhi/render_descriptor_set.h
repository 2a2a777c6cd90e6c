#pragma once

// Descriptor sets: the set layout made from a description, and one set
// allocated from its own pool. Descriptors are addressed by their index in
// the set, counted over the ranges in declaration order.

#include <volk.h>

#include <cstdint>
#include <vector>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderBuffer;
class RenderBufferFormattedView;
class RenderDevice;
class RenderSampler;
class RenderTexture;
class RenderTextureView;

// A structured view of a buffer: elements of a stride, from an element on.
struct RenderBufferStructuredView {
    uint32_t structureByteStride = 0;
    uint64_t firstElement = 0;
};

VkDescriptorType toVulkanDescriptorType(RenderDescriptorRangeType type);

// The Vulkan set layout of a description; VK_NULL_HANDLE (after a message)
// when it cannot be made. The caller destroys it.
VkDescriptorSetLayout createDescriptorSetLayout(RenderDevice* device, const RenderDescriptorSetDesc& desc);

class RenderDescriptorSet {
public:
    RenderDescriptorSet(RenderDevice* device, const RenderDescriptorSetDesc& desc);
    ~RenderDescriptorSet();
    RenderDescriptorSet(const RenderDescriptorSet&) = delete;
    RenderDescriptorSet& operator=(const RenderDescriptorSet&) = delete;

    bool valid() const { return set_ != VK_NULL_HANDLE; }

    // A buffer descriptor. bufferSize 0 binds the whole buffer; a structured
    // view starts the binding at its first element; formatted descriptors take
    // the formatted view. Writing a descriptor with what it already holds
    // (the same object, range, layout) costs no driver call.
    void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize = 0,
                   const RenderBufferStructuredView* structuredView = nullptr,
                   const RenderBufferFormattedView* formattedView = nullptr);
    // A texture descriptor in the given layout; no view: the texture's own
    // format, its first mip level and layer.
    void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView = nullptr);
    void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler);

    // Descriptors the set holds (the boundless range counted at its allocated size).
    uint32_t descriptorCount() const { return static_cast<uint32_t>(descriptorBindings_.size()); }
    VkDescriptorSet vk() const { return set_; }
    VkDescriptorSetLayout layout() const { return layout_; }
    // The descriptor writes that reached the driver.
    uint64_t driverWrites() const { return driverWrites_; }

private:
    struct Slot {
        uint32_t binding;
        uint32_t arrayElement;
        RenderDescriptorRangeType type;
    };
    bool slot(uint32_t descriptorIndex, Slot& out) const;
    // One descriptor of the slot's binding and array element, of the given type.
    VkWriteDescriptorSet writeFor(const Slot& target, VkDescriptorType type) const;

    // What a descriptor holds: the object's serial (0: nothing written) and,
    // for a buffer, the bound range; for a texture, the layout.
    struct Written {
        uint64_t object = 0;
        uint64_t offset = 0;
        uint64_t range = 0;
        bool operator==(const Written&) const = default;
    };

    RenderDevice* device_;
    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkDescriptorSet set_ = VK_NULL_HANDLE;
    std::vector<Slot> descriptorBindings_;
    std::vector<VkImageView> ownedViews_;
    std::vector<Written> written_;
    uint64_t driverWrites_ = 0;
};

}  // namespace rhi
